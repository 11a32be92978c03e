#include "errand_file/internal/text_encoding.h"

#include "errand_file/internal/cp932_codec.h"

#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>

#include <simdjson.h>

namespace {

bool isValidUtf8(QByteArrayView bytes)
{
    return simdjson::validate_utf8(bytes.data(), size_t(bytes.size()));
}

bool isAscii(QByteArrayView bytes)
{
    return QtPrivate::isAscii(QLatin1StringView(bytes.data(), bytes.size()));
}

struct CharacterRange {
    char32_t first;
    char32_t last;
};

// Beyond Latin-1, what people write in an errand (TextEncoding::of()), in order.
constexpr CharacterRange plausibleRanges[] = {
    {0x200D, 0x200D},   // zero-width joiner, in emoji
    {0x2010, 0x205E},   // dashes, quotation marks, ‥ …, ※, and the line separator
    {0x2100, 0x23FF},   // letter-like symbols (℃ №), Roman numerals, arrows, mathematical signs
    {0x2460, 0x27BF},   // circled numbers, box drawing, shapes (■ ○), symbols (★ ♪)
    {0x3000, 0x30FF},   // Japanese punctuation, hiragana, katakana
    {0x31F0, 0x9FFF},   // small katakana, circled and squared signs (㈱ ㍉), CJK ideographs
    {0xF900, 0xFAFF},   // CJK compatibility ideographs (the IBM kanji of CP932)
    {0xFE00, 0xFE0F},   // variation selectors
    {0xFF01, 0xFFEF},   // full-width and half-width forms
    {0x1F000, 0x1FAFF}, // emoji
    {0x20000, 0x3FFFF}, // more CJK ideographs
};

bool isPlausible(char32_t c)
{
    if (c < 0x80)
        return (c >= 0x20 && c < 0x7F) || c == u'\t' || c == u'\r' || c == u'\n';
    if (c < 0x100) // of Latin-1, only the signs that Japanese text has as well
        return c == 0xA7 || c == 0xA8 || c == 0xB0 || c == 0xB1 || c == 0xB4 || c == 0xB6 || c == 0xD7 || c == 0xF7;
    for (const CharacterRange &range : plausibleRanges) {
        if (c < range.first)
            return false;
        if (c <= range.last)
            return true;
    }
    return false;
}

qsizetype implausibleCharacters(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        count += isPlausible(c) ? 0 : 1;
    }
    return count;
}

// How many bytes the UTF-8 character that `lead` begins has (4 for the bytes that begin none, which
// the check of the whole then refuses).
qsizetype utf8Length(unsigned char lead)
{
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// How many bytes at the end of `bytes`, which start at a character's start, begin a UTF-8 character
// without ending it.
qsizetype cutUtf8Character(QByteArrayView bytes)
{
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, bytes.size()); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) != 0x80) // not a continuation byte
            return utf8Length(byte) > back ? back : 0;
    }
    return 0;
}

// The same for CP932: 1 when `bytes` end with a lead byte whose trail byte is still to come. A byte
// that is no lead byte ends a character, alone or as a trail byte, so the lead bytes after the last
// such byte pair up from there, and only those need looking at.
qsizetype cutCp932Character(QByteArrayView bytes)
{
    qsizetype leadBytes = 0;
    while (leadBytes < bytes.size() &&
           Cp932Codec::isLeadByte(static_cast<unsigned char>(bytes[bytes.size() - 1 - leadBytes])))
        ++leadBytes;
    return leadBytes % 2;
}

// A piece's whole characters in one reading, which `cutAt` tells the cut characters of
// (cutUtf8Character, cutCp932Character): the character that the end of the last piece cut, whose first
// bytes `cut` holds, made whole by this piece's first bytes; then the rest of the piece (a view of it)
// but a character that its end cuts, whose first bytes `cut` then takes.
struct WholeCharacters {
    QByteArray joined;
    QByteArrayView rest;
};

template <typename CutAt> WholeCharacters wholeCharacters(QByteArray &cut, QByteArrayView piece, CutAt cutAt)
{
    WholeCharacters whole;
    if (!cut.isEmpty()) {
        // Enough of the piece to end any character.
        QByteArray joined = QByteArray(cut).append(piece.first(std::min<qsizetype>(piece.size(), 4)));
        const qsizetype ended = joined.size() - cutAt(QByteArrayView(joined));
        if (ended < cut.size()) { // the piece was too short to end it
            cut = joined;
            return whole;
        }
        piece = piece.sliced(ended - cut.size());
        joined.truncate(ended);
        whole.joined = joined;
    }
    const qsizetype cutBytes = cutAt(piece);
    cut = piece.last(cutBytes).toByteArray();
    whole.rest = piece.chopped(cutBytes);
    return whole;
}

// The encoding a byte order mark at the start of a file decides, whatever follows.
std::optional<TextEncoding::Kind> kindByMark(QByteArrayView start)
{
    if (start.startsWith("\xFF\xFE"))
        return TextEncoding::Kind::Utf16Le;
    if (start.startsWith("\xFE\xFF"))
        return TextEncoding::Kind::Utf16Be;
    if (start.startsWith("\xEF\xBB\xBF"))
        return TextEncoding::Kind::Utf8WithBom;
    return std::nullopt;
}

} // namespace

TextEncoding::TextEncoding(Kind kind)
    : TextEncoding(kind, kind == Kind::Cp932 ? std::make_shared<Cp932Codec>() : nullptr)
{
}

TextEncoding::TextEncoding(Kind kind, std::shared_ptr<Cp932Codec> cp932) : kind_(kind), cp932_(std::move(cp932)) {}

TextEncoding TextEncoding::of(QByteArrayView fileBytes)
{
    return of(std::span<const QByteArrayView>(&fileBytes, 1));
}

TextEncoding TextEncoding::of(std::span<const QByteArrayView> pieces)
{
    Detection detection;
    for (const QByteArrayView piece : pieces)
        detection.add(piece);
    return detection.result();
}

TextEncoding::Detection::Detection() = default;
TextEncoding::Detection::~Detection() = default;

TextEncoding::Detection TextEncoding::Detection::ofValidUtf8()
{
    Detection detection;
    detection.knownValidUtf8_ = true;
    return detection;
}

void TextEncoding::Detection::add(QByteArrayView piece)
{
    if (start_.size() < 3)
        start_.append(piece.first(std::min<qsizetype>(piece.size(), 3 - start_.size())));
    if (!validUtf8_ || decided())
        return;
    if (utf8Cut_.isEmpty() && cp932Cut_.isEmpty() && isAscii(piece))
        return; // ASCII is itself in either reading
    ascii_ = false;
    // Read as whole characters, the whole is valid UTF-8 exactly when each of its parts is.
    const WholeCharacters utf8 = wholeCharacters(utf8Cut_, piece, cutUtf8Character);
    validUtf8_ = knownValidUtf8_ || (isValidUtf8(utf8.joined) && isValidUtf8(utf8.rest));
    if (!validUtf8_ || !cp932_)
        return;
    // Stops at the first piece with a byte that is no CP932, as in almost any real UTF-8 file with
    // Japanese, and then decides without decoding the rest.
    if (!codec_)
        codec_ = std::make_shared<Cp932Codec>();
    const WholeCharacters cp932 = wholeCharacters(cp932Cut_, piece, cutCp932Character);
    const std::optional<QString> joined = codec_->decodeStrictly(cp932.joined);
    const std::optional<QString> rest = joined ? codec_->decodeStrictly(cp932.rest) : std::nullopt;
    if (!rest) {
        cp932_ = false;
        return;
    }
    // Both readings stand: weighed against each other. decode() keeps a U+FEFF that a part begins
    // with, as the reading of the whole file does.
    const TextEncoding utf8Reading(Kind::Utf8);
    cp932Implausible_ += implausibleCharacters(*joined) + implausibleCharacters(*rest);
    utf8Implausible_ +=
        implausibleCharacters(utf8Reading.decode(utf8.joined)) + implausibleCharacters(utf8Reading.decode(utf8.rest));
}

bool TextEncoding::Detection::decided() const
{
    return kindByMark(start_).has_value() || !validUtf8_ || (knownValidUtf8_ && !cp932_);
}

TextEncoding TextEncoding::Detection::result() const
{
    if (const std::optional<Kind> marked = kindByMark(start_))
        return TextEncoding(*marked);
    // A file that ends within a character is neither UTF-8 nor CP932 (valid UTF-8 ends none, though
    // the pieces given of it may).
    if (!validUtf8_ || (!knownValidUtf8_ && !utf8Cut_.isEmpty()))
        return TextEncoding(Kind::Cp932);
    // Valid UTF-8, some of it not ASCII, that reads better as CP932.
    if (!ascii_ && cp932_ && cp932Cut_.isEmpty() && cp932Implausible_ < utf8Implausible_)
        return TextEncoding(Kind::Cp932, codec_);
    return TextEncoding(Kind::Utf8);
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

std::optional<QString> TextEncoding::decodeFaithfully(QByteArrayView bytes) const
{
    if (kind_ != Kind::Cp932)
        return decode(bytes);
    std::optional<QString> text = cp932_->decodeStrictly(bytes);
    const auto standIn = [](QChar c) {
        return c.unicode() == 0x80 || (c.unicode() >= 0xF8F0 && c.unicode() <= 0xF8F3);
    };
    if (text && std::any_of(text->cbegin(), text->cend(), standIn))
        return std::nullopt;
    return text;
}

QString TextEncoding::decode(QByteArrayView bytes) const
{
    switch (kind_) {
    case Kind::Utf8:
    case Kind::Utf8WithBom: {
        // QString::fromUtf8 drops a leading U+FEFF, which a value may begin with.
        if (!bytes.startsWith("\xEF\xBB\xBF"))
            return QString::fromUtf8(bytes);
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return decoder.decode(bytes);
    }
    case Kind::Cp932:
        return cp932_->decode(bytes);
    case Kind::Utf16Le:
    case Kind::Utf16Be: {
        // Copied unit by unit rather than through a decoder, so that every unit, even a lone
        // surrogate, survives a read and a write unchanged.
        QString text(bytes.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char *unit = bytes.data() + 2 * i;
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
        return cp932_->encode(text);
    case Kind::Utf16Le:
    case Kind::Utf16Be: {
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
