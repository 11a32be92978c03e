#include "app/form_building.h"

#include <QFontDatabase>

namespace {

const QString designFamily = QStringLiteral("Tahoma");
const QString japaneseFamily = QStringLiteral("Noto Sans CJK JP");

// Tahoma has no Japanese, so the Japanese face always follows it, as font linking does on Windows.
// Tahoma is asked for only where it is installed: a family that is missing sends Qt through
// fontconfig's sorting of every installed font by likeness, once for each size and weight, which
// costs start-up several milliseconds for a face that is not there.
const QStringList &designFamilies()
{
    static const QStringList families = [] {
        QStringList list;
        if (QFontDatabase::families().contains(designFamily, Qt::CaseInsensitive))
            list << designFamily;
        list << japaneseFamily;
        return list;
    }();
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
