/*
 * Puts the repeat mark at the end of a text's first line, whether CR, LF or both end that line.
 */
#include "repeat_rules/repeat_note.h"

QString repeatNote()
{
    return QStringLiteral("（繰り返し）");
}

QString withRepeatNote(const QString &text)
{
    QString noted = text;
    qsizetype lineEnd = noted.indexOf(QLatin1Char('\r'));
    const qsizetype newline = noted.indexOf(QLatin1Char('\n'));
    // The earlier of the two counts: in "a\r\nb" the note goes in at 1, before the CR, which keeps
    // the pair together.
    if (lineEnd < 0 || (newline >= 0 && newline < lineEnd))
        lineEnd = newline;
    return noted.insert(lineEnd < 0 ? noted.size() : lineEnd, repeatNote());
}
