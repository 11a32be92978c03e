#include "ui_common/program_icon.h"

#include <QImage>
#include <QPixmap>
#include <QResource>

namespace {

constexpr int iconSize = 48;

} // namespace

QIcon programIcon()
{
    // The 48-pixel icon as raw RGBA pixels (app/icons/hibinowa-48.png, converted with
    // `convert hibinowa-48.png -depth 8 rgba:hibinowa-48.rgba`); window managers scale it. Reading
    // the PNG instead would make Qt load every image format plugin first, several megabytes of
    // memory at start-up for a picture it could decode itself.
    const QByteArray pixels = QResource(QStringLiteral(":/icons/hibinowa-48.rgba")).uncompressedData();
    const QImage image(reinterpret_cast<const uchar *>(pixels.constData()), iconSize, iconSize,
                       QImage::Format_RGBA8888);
    return QIcon(QPixmap::fromImage(image.copy()));
}
