/*
 * Shortens an errand to a few lines of limited length, marking with an ellipsis both a cut line
 * and left-out lines.
 */
#include "month_view/errand_preview.h"

#include <QRegularExpression>

namespace {

constexpr int shownLines = 3;
constexpr int shownCharactersPerLine = 40;
const QString ellipsis = QStringLiteral("…");

// The first `length` UTF-16 units, never ending inside a character.
QString leftWholeCharacters(const QString &text, int length)
{
    // A high surrogate in last place would lose its other half, so the cut moves one unit back.
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

} // namespace

QString errandPreview(const QString &errand)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n|\u2028|\u2029"));
    QStringList lines = errand.split(lineBreak);
    // Trailing blank lines must not count as left-out text; one line always stays, so last() below
    // is valid.
    while (lines.size() > 1 && lines.last().trimmed().isEmpty())
        lines.removeLast();

    const bool moreLines = lines.size() > shownLines;
    lines = lines.mid(0, shownLines);
    for (QString &line : lines)
        if (line.size() > shownCharactersPerLine)
            line = leftWholeCharacters(line, shownCharactersPerLine) + ellipsis;
    // A third line already cut for length keeps its single ellipsis.
    if (moreLines && !lines.last().endsWith(ellipsis))
        lines.last() += ellipsis;
    return lines.join(QLatin1Char('\n'));
}
