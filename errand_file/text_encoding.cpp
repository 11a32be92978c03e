/*
 * Picks an encoding from a file's bytes and converts text between such bytes and QString. The kind
 * that of() stores steers each switch below. The byte order mark is handled apart from the text:
 * decode does not strip one and encode does not add one, so a caller has to take it off before
 * decoding and write byteOrderMark() itself.
 */
#include "errand_file/text_encoding.h"

#include "errand_file/cp932_codec.h"

#include <QStringDecoder>
#include <QtEndian>

TextEncoding TextEncoding::of(QByteArrayView fileBytes)
{
    if (fileBytes.startsWith("\xFF\xFE"))
        return TextEncoding(Kind::Utf16Le);
    if (fileBytes.startsWith("\xFE\xFF"))
        return TextEncoding(Kind::Utf16Be);
    if (fileBytes.startsWith("\xEF\xBB\xBF"))
        return TextEncoding(Kind::Utf8WithBom);
    // For example, 83 65 (テ in CP932) is not valid UTF-8, as 83 can only continue a character, so
    // the result is Cp932.
    return TextEncoding(QUtf8StringView(fileBytes.data(), fileBytes.size()).isValidUtf8() ? Kind::Utf8 : Kind::Cp932);
}

QByteArray TextEncoding::byteOrderMark() const
{
    switch (kind_) {
    case Kind::Utf8WithBom:
        return QByteArray("\xEF\xBB\xBF");
    case Kind::Utf16Le:
        return QByteArray("\xFF\xFE");
    case Kind::Utf16Be:
        return QByteArray("\xFE\xFF");
    case Kind::Utf8:
    case Kind::Cp932:
        break;
    }
    return QByteArray();
}

QString TextEncoding::decode(QByteArrayView bytes) const
{
    switch (kind_) {
    case Kind::Utf8:
    case Kind::Utf8WithBom: {
        // QString::fromUtf8 drops a leading U+FEFF, which a value may begin with.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return decoder.decode(bytes);
    }
    case Kind::Cp932:
        return Cp932Codec::decode(bytes);
    case Kind::Utf16Le:
    case Kind::Utf16Be: {
        // Copied unit by unit rather than through a decoder, so that every unit, even a lone
        // surrogate, survives a read and a write unchanged.
        QString text(bytes.size() / 2, Qt::Uninitialized);
        // Two bytes make one unit, so an odd last byte is left out: 5 bytes give 2 units.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char *unit = bytes.data() + 2 * i;
            // The bytes 42 30 give U+3042 in little-endian order and U+4230 in big-endian.
            text[i] = QChar(kind_ == Kind::Utf16Le ? qFromLittleEndian<quint16>(unit) : qFromBigEndian<quint16>(unit));
        }
        return text;
    }
    }
    return QString();
}

std::optional<QByteArray> TextEncoding::encode(QStringView text) const
{
    switch (kind_) {
    case Kind::Utf8:
    case Kind::Utf8WithBom:
        return text.toUtf8();
    case Kind::Cp932:
        return Cp932Codec::encode(text);
    case Kind::Utf16Le:
    case Kind::Utf16Be: {
        // The memory may start uninitialized because the loop writes both bytes of every unit; a
        // surrogate pair is two units, so 4 bytes.
        QByteArray bytes(text.size() * 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
            char *unit = bytes.data() + 2 * i;
            if (kind_ == Kind::Utf16Le)
                qToLittleEndian<quint16>(text[i].unicode(), unit);
            else
                qToBigEndian<quint16>(text[i].unicode(), unit);
        }
        return bytes;
    }
    }
    return std::nullopt;
}
