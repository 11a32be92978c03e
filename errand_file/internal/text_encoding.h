#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <span>

class Cp932Codec;

// The character encoding of an errand file and the conversions of one piece of its text. Copies share
// one converter; like the codec, an encoding is for one thread at a time.
class TextEncoding {
public:
    enum class Kind { Utf8, Utf8WithBom, Cp932, Utf16Le, Utf16Be };

    explicit TextEncoding(Kind kind);

    // The one place a file's encoding is decided. A byte order mark decides first (FF FE: UTF-16LE,
    // FE FF: UTF-16BE, EF BB BF: UTF-8). Bytes that are not valid UTF-8 are CP932, the Japanese
    // Windows code page, which a file written there in Japanese is. Valid UTF-8 is UTF-8 (a new,
    // empty file and a file of nothing but ASCII too, as the program writes new files in UTF-8),
    // except when the bytes are CP932 just as well and read as CP932 they are more plausibly what
    // people write: Windows reads such a file as CP932, and short Japanese text in CP932 is often
    // valid UTF-8 by chance ("ﾃｽ" is C3 BD, which is also "ý"). Plausible are ASCII, kana, the CJK
    // ideographs, Japanese punctuation and symbols, full- and half-width forms, the line separator
    // and emoji; stray Latin-1 letters, Greek, Samaritan and the like are not. The reading with fewer
    // implausible characters wins, UTF-8 when they tie.
    static TextEncoding of(QByteArrayView fileBytes);
    // The same for a file given in pieces that follow each other, without joining them, where no
    // character spans a join (as in an edit's splice, whose joins follow an ASCII byte or come before
    // a line break).
    static TextEncoding of(std::span<const QByteArrayView> pieces);

    // of() for a file read piece by piece, without keeping the pieces: each piece is given once, in
    // the file's order, cut anywhere, even within a character (such a character is read whole, its
    // first bytes kept until the next piece brings the rest), so that a file of one long line is
    // read in pieces of any size.
    class Detection {
    public:
        Detection();
        ~Detection();
        // For bytes known to be valid UTF-8 as a whole, without a byte order mark (a UTF-8 file with
        // UTF-8 text put in between its characters): what is left to decide is whether they read
        // better as CP932.
        static Detection ofValidUtf8();
        void add(QByteArrayView piece);
        // Whether the pieces so far decide it whatever follows: a byte order mark, bytes that are no
        // UTF-8, or, in bytes known to be valid UTF-8, bytes that are no CP932.
        bool decided() const;
        TextEncoding result() const;

    private:
        QByteArray start_; // the file's first bytes, as many as a byte order mark has
        bool knownValidUtf8_ = false;
        bool validUtf8_ = true;
        bool ascii_ = true;
        // While the bytes are valid UTF-8: whether they are CP932 just as well, and how many
        // implausible characters each reading has so far.
        bool cp932_ = true;
        qsizetype cp932Implausible_ = 0;
        qsizetype utf8Implausible_ = 0;
        std::shared_ptr<Cp932Codec> codec_;
        // The first bytes of the character, in each reading, that the end of the last piece cut.
        QByteArray utf8Cut_;
        QByteArray cp932Cut_;
    };

    Kind kind() const { return kind_; }

    QByteArray byteOrderMark() const;
    bool isUtf16() const { return kind_ == Kind::Utf16Le || kind_ == Kind::Utf16Be; }

    // Never fails; bytes that are no character read as U+FFFD (UTF-16 keeps lone surrogates).
    QString decode(QByteArrayView bytes) const;
    // The text when every byte of it is a character of the encoding, so that the text written in
    // another encoding holds all the file held; nullopt otherwise. Only CP932 can fail: bytes outside
    // the code page, and the single bytes 80, A0 and FD–FF, which its table keeps only as stand-ins.
    std::optional<QString> decodeFaithfully(QByteArrayView bytes) const;
    // nullopt when the encoding lacks a character of the text (only CP932 can).
    std::optional<QByteArray> encode(QStringView text) const;

private:
    TextEncoding(Kind kind, std::shared_ptr<Cp932Codec> cp932);

    Kind kind_;
    std::shared_ptr<Cp932Codec> cp932_; // CP932 only
};
