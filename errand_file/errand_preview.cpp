/*
 * Brings line breaks to one form, drops blank lines at the end, then keeps up to three lines of up
 * to 40 UTF-16 units, marking each cut.
 */
#include "errand_file/errand_preview.h"

#include <QStringList>


namespace {

constexpr int shownLines = 3;
constexpr int shownCharactersPerLine = 40;
constexpr QStringView ellipsis = u"…";

// The first `length` UTF-16 units, never ending inside a character.
QString leftWholeCharacters(const QString &text, int length)
{
    // A cut after a high surrogate would split its pair, so a cut at 40 becomes one at 39.
    // `length` must not exceed the text's size.
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

} // namespace

QString errandPreview(const QString &errand)
{
    QString text = errand;
    // Has to come before the single breaks, or one CR LF would become two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QChar lineBreak : {QChar(u'\r'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)})
        text.replace(lineBreak, u'\n');
    QStringList lines = text.split(u'\n');
    while (lines.size() > 1 && lines.last().trimmed().isEmpty())
        lines.removeLast();

    const bool moreLines = lines.size() > shownLines;
    lines = lines.mid(0, shownLines);
    for (QString &line : lines)
        if (line.size() > shownCharactersPerLine)
            line = leftWholeCharacters(line, shownCharactersPerLine) + ellipsis.toString();
    // Of five lines whose third has 50 units, that third line already ends in the mark and gets no
    // second one.
    if (moreLines && !lines.last().endsWith(ellipsis))
        lines.last() += ellipsis.toString();
    return lines.join(QLatin1Char('\n'));
}
