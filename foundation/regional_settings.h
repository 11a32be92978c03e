#pragma once

#include <QChar>
#include <QString>
#include <array>

// The regional profile the program is made for. It is built in and used whatever the system locale
// is: under another locale the weekday names would not be the Japanese ones and no day could be
// placed in the grid.
namespace RegionalSettings {

inline constexpr QChar dateSeparator = u'/';
inline constexpr QChar decimalSeparator = u'.';

// Abbreviated weekday names, Sunday first.
inline constexpr std::array<const char16_t *, 7> shortDayNames{u"日", u"月", u"火", u"水", u"木", u"金", u"土"};

// The abbreviated name of a weekday counted from Sunday = 0.
inline QString shortDayName(int dayFromSunday)
{
    return QString::fromUtf16(shortDayNames[dayFromSunday]);
}

} // namespace RegionalSettings
