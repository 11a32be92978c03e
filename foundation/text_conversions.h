#pragma once

#include <QDate>
#include <QString>
#include <optional>

// Conversions between the user's texts and numbers or dates, with the accepted forms and the two
// error messages every handler relies on.

// Integer of text: leading spaces (U+0020 only), at most one sign, then decimal digits in the
// 32-bit range or a hex prefix ("$", "x", "X", "0x", "0X") with 1 to 8 hex digits taken as a
// 32-bit pattern ("$FFFFFFFF" is -1). Nothing may follow, not even a space.
std::optional<qint32> parseInteger(const QString &text);

// parseInteger, or throws AppError("'<text>' は整数ではありません").
qint32 StrToInt(const QString &text);

// The year and month fields: an input method types digits and signs full-width ("２０２７"), so
// those read like their ASCII forms; otherwise as StrToInt, or parseInteger with a default, and an
// error names the text as it was typed.
qint32 fieldToInt(const QString &text);
qint32 fieldToIntDef(const QString &text, qint32 defaultValue);

// Date of text in year/month/day order: characters before the first digit are skipped (so "-005"
// reads as year 5); three numbers of at most four significant digits separated by "/", spaces
// allowed around them; a real Gregorian day in the years 1 to 9999.
std::optional<QDate> parseDate(const QString &text);

// Whether the three numbers name a real Gregorian day in the years 1 to 9999.
bool isCalendarDay(qint32 year, qint32 month, qint32 day);

// parseDate, or throws AppError("'<text>' は日付または時刻ではありません").
QDate StrToDate(const QString &text);

// The date conversion error for a text, for callers that check a date themselves.
[[noreturn]] void throwDateConversionError(const QString &text);

// Formats a date with a pattern; letters are case-insensitive: "yyyy" (0005), "mm" (month, two
// digits), "m", "dd", "d", "aaa" (abbreviated weekday name), "aaaa" (full weekday name).
// Other characters are copied.
QString FormatDateTime(const QString &pattern, const QDate &date);

// printf-style formatting of integers: "%04d" of -5 gives "-005".
QString Format(const char *format, qint32 value);
QString Format(const char *format, qint32 first, qint32 second, qint32 third);
