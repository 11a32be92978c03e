#pragma once

#include "errand_file/utf8_classifier.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The character encoding of an errand file, decided from its bytes, and the conversions of one piece
// of its text. Units are bytes for UTF-8 and CP932 and 16-bit code units for UTF-16.
class TextEncoding {
public:
    enum class Kind { Utf8, Utf8WithBom, Cp932, Utf16Le, Utf16Be };

    explicit TextEncoding(Kind kind) : kind_(kind) {}

    // FF FE: UTF-16LE; FE FF: UTF-16BE; EF BB BF: UTF-8; valid UTF-8 with non-ASCII content: UTF-8;
    // no bytes at all (a new file): UTF-8; anything else: CP932, the Japanese Windows code page.
    static TextEncoding detect(QByteArrayView fileBytes);
    // The encoding its byte order mark gives a file, if it has one.
    static std::optional<TextEncoding> byByteOrderMark(QByteArrayView fileBytes);
    // The encoding of a file without byte order mark, from what Utf8Classifier found in its bytes.
    static TextEncoding byContent(QByteArrayView fileBytes, Utf8Classifier::Content content);

    Kind kind() const { return kind_; }
    bool operator==(const TextEncoding &other) const = default;

    QByteArray byteOrderMark() const;
    int unitWidth() const { return isUtf16() ? 2 : 1; }
    bool isUtf16() const { return kind_ == Kind::Utf16Le || kind_ == Kind::Utf16Be; }

    // Never fails; bytes that are no character read as U+FFFD (UTF-16 keeps lone surrogates).
    QString decode(QByteArrayView bytes) const;
    // nullopt when the encoding lacks a character of the text (only CP932 can).
    std::optional<QByteArray> encode(QStringView text) const;

private:
    Kind kind_;
};
