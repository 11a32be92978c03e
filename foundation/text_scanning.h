#pragma once

#include <QChar>
#include <QStringView>

// Small steps shared by the readers of typed numbers (the year and month fields, the minutes field).

inline bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Moves `pos` past spaces (U+0020 only).
inline void skipSpaces(QStringView text, qsizetype &pos)
{
    while (pos < text.size() && text[pos] == u' ')
        ++pos;
}

// The ASCII form of a full-width character that an input method types (U+FF01 to U+FF5E: "２" is
// '2', "－" is '-', "．" is '.'); any other character as it is.
inline QChar halfWidthForm(QChar c)
{
    return c >= u'\uFF01' && c <= u'\uFF5E' ? QChar(c.unicode() - 0xFEE0) : c;
}
