#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class QPaintDevice;

// The lines of an errand as a cell or the printout shows them: broken to `width` in `font` (anywhere,
// as Japanese text breaks, at a space where there is one), empty lines left out; at most `maxLines`,
// the last of them ending in 「…」 when text is left over. Only as much of the errand as can fill the
// lines is laid out, so an errand of a megabyte on one line costs what a short one does.
QStringList errandLines(const QString &errand, const QFont &font, QPaintDevice *device, qreal width, int maxLines);
