/*
 * Breaks an errand into display lines in three stages: it cuts the text to a length that could
 * fill the lines, lets QTextLayout wrap each paragraph, then shortens the last line to fit an
 * ellipsis. The flag `more` links the stages, set either by the cut or by a piece found after the
 * last line is full.
 */
#include "month_view/errand_lines.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr QChar ellipsis(0x2026);

} // namespace

QStringList errandLines(const QString &errand, const QFont &font, QPaintDevice *device, qreal width, int maxLines)
{
    QStringList lines;
    if (maxLines <= 0 || width <= 0)
        return lines;
    const QFontMetricsF metrics(font, device);
    // No line holds more characters than fit at the narrowest a character is drawn; twice the room of
    // the lines covers any mix of line breaks, and text beyond it cannot be shown anyway.
    const qreal narrowest = std::max<qreal>(
        1, std::min({metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char(' ')),
                     metrics.horizontalAdvance(QLatin1Char('.'))}));
    // With width 100, narrowest 3 and two lines: (34 + 1) * 2 * 2 + 2 = 142 characters are kept.
    const qsizetype reach = (qsizetype(std::ceil(width / narrowest)) + 1) * maxLines * 2 + 2;
    QString text = errand.left(reach);
    bool more = text.size() < errand.size();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &paragraph : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QTextLayout layout(paragraph, font, device);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            const QString piece = paragraph.mid(line.textStart(), line.textLength()).trimmed();
            if (piece.isEmpty())
                continue;
            // Tested only once a further non-blank piece turns up, so text that fills the lines
            // exactly gets no ellipsis.
            if (lines.size() == maxLines) {
                more = true;
                break;
            }
            lines << piece;
        }
        layout.endLayout();
        // A full list alone does not end the loop: a later paragraph may still hold text, which
        // `more` must report.
        if (lines.size() == maxLines && more)
            break;
    }
    if (more && !lines.isEmpty()) {
        QString &last = lines.last();
        // If not even one character fits beside the ellipsis, the ellipsis stands alone.
        while (!last.isEmpty() && metrics.horizontalAdvance(last + ellipsis) > width)
            last.chop(1);
        last += ellipsis;
    }
    return lines;
}
