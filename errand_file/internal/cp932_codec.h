#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <optional>

// The Japanese Windows code page 932 (Shift_JIS with Microsoft's extensions), as a file written on a
// Japanese Windows holds it.
//
// Qt reaches the code page through ICU, whose table ("windows-31j") follows IBM in swapping the
// control bytes 1A, 1C and 7F and refuses the single bytes 80, A0 and FD..FF. Windows maps all bytes
// below 80 to themselves and those five to U+0080 and U+F8F0..U+F8F3, so this codec handles every
// single byte itself and asks ICU only for two-byte characters.
//
// An object holds its ICU converters, opened on first use and kept for every later call: one codec
// serves all the conversions of one file's text. Not for use by two threads at once.
class Cp932Codec {
public:
    // A lead byte starts a two-byte character when a trail byte follows it.
    static bool isLeadByte(unsigned char byte)
    {
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    }
    static bool isTrailByte(unsigned char byte)
    {
        return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
    }

    // Never fails: an unmapped two-byte code or a lead byte without its trail byte gives U+FFFD.
    QString decode(QByteArrayView bytes);

    // The text when every byte of it is part of a character the code page has; nullopt at the first
    // that is not (decode() would give U+FFFD there), without decoding the rest.
    std::optional<QString> decodeStrictly(QByteArrayView bytes);

    // nullopt when the text holds a character the code page lacks (or that would not read back as
    // itself); nothing is ever replaced by "?".
    std::optional<QByteArray> encode(QStringView text);

private:
    std::optional<QString> decode(QByteArrayView bytes, bool strictly);
    QStringDecoder &decoder();
    QStringEncoder &encoder();

    std::optional<QStringDecoder> decoder_;
    std::optional<QStringEncoder> encoder_;
};
