#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The character encoding of an errand file and the conversions of one piece of its text.
class TextEncoding {
public:
    enum class Kind { Utf8, Utf8WithBom, Cp932, Utf16Le, Utf16Be };

    explicit TextEncoding(Kind kind) : kind_(kind) {}

    // The one place a file's encoding is decided. A byte order mark decides first (FF FE: UTF-16LE,
    // FE FF: UTF-16BE, EF BB BF: UTF-8). Else valid UTF-8 is UTF-8: a new, empty file and a file of
    // nothing but ASCII too, as the program writes new files in UTF-8. Anything else is CP932, the
    // Japanese Windows code page, which a file written there in Japanese is.
    static TextEncoding of(QByteArrayView fileBytes);

    Kind kind() const { return kind_; }
    bool operator==(const TextEncoding &other) const = default;

    QByteArray byteOrderMark() const;
    bool isUtf16() const { return kind_ == Kind::Utf16Le || kind_ == Kind::Utf16Be; }

    // Never fails; bytes that are no character read as U+FFFD (UTF-16 keeps lone surrogates).
    QString decode(QByteArrayView bytes) const;
    // nullopt when the encoding lacks a character of the text (only CP932 can).
    std::optional<QByteArray> encode(QStringView text) const;

private:
    Kind kind_;
};
