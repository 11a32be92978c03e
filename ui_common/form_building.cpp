#include "ui_common/form_building.h"

#include <QFontDatabase>

namespace {

constexpr auto designFamily = u"Tahoma";
constexpr auto japaneseFamily = u"Noto Sans CJK JP";

// Tahoma has no Japanese, so the Japanese face always follows it, as font linking does on Windows.
// Tahoma is asked for only where it is installed: a family that is missing sends Qt through
// fontconfig's sorting of every installed font by likeness, once for each size and weight, which
// costs start-up several milliseconds for a face that is not there.
QStringList designFamilies()
{
    QStringList families;
    if (QFontDatabase::families().contains(QString::fromUtf16(designFamily), Qt::CaseInsensitive))
        families << QString::fromUtf16(designFamily);
    families << QString::fromUtf16(japaneseFamily);
    return families;
}

} // namespace

QFont designFont(int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies(designFamilies());
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}
