#pragma once

#include <QString>

// The countdown's minutes field read as a whole number of seconds.
//
// The text is read as a decimal number of minutes the way the built-in Japanese profile reads
// numbers, whatever the machine's locale:
//   - optional padding before and after: spaces (U+0020) or ideographic spaces (U+3000);
//   - an optional sign, "+" or "-", directly before the digits;
//   - digits with an optional decimal part after "."; either side of the point may be empty but
//     not both (".5" and "5." are numbers, "." is not);
//   - an optional exponent: "E" or "e", an optional sign, at least one digit ("1e1" is 10).
// The full-width forms a Japanese input method types are read like their ASCII counterparts, so
// "９０", "１．５", "－２" and "１ｅ１" are numbers; characters of either width may be mixed.
// Nothing else is a number: no tabs, no digit-group or comma separators ("1,5" and "1,000"), no
// hexadecimal ("0x10"), no "inf" or "nan", no digits of other scripts, no unit after the number.
//
// The minutes are multiplied by 60 in double precision and rounded to the nearest whole second, a
// tie going to the even neighbour (0.075 minutes is 4.5 s and gives 4; 0.025 minutes gives 2).
// A number too large for a double ("1e400") raises the overflow error below; one too small for a
// double ("1e-400") gives 0 seconds.
//
// Throws AppError("String型から Double 型へのバリアント型変換はできません") when the text is not
// such a number (the empty text too), and
// AppError("Double 型から Integer 型へのバリアント型変換でのオーバーフローエラー") when the rounded
// seconds lie outside the signed 32-bit range.
qint32 secondsOfMinutesText(const QString &text);
