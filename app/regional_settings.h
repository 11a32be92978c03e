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
inline const std::array<QString, 7> &shortDayNames()
{
    static const std::array<QString, 7> names{QStringLiteral("日"), QStringLiteral("月"), QStringLiteral("火"),
                                              QStringLiteral("水"), QStringLiteral("木"), QStringLiteral("金"),
                                              QStringLiteral("土")};
    return names;
}

} // namespace RegionalSettings
