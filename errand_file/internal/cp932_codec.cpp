#include "errand_file/internal/cp932_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace {

constexpr auto icuName = "windows-31j";

// Windows' mapping of the single bytes at and above 80; 0 for the lead bytes.
char16_t singleByteCharacter(unsigned char byte)
{
    if (byte == 0x80)
        return u'\u0080';
    if (byte == 0xA0)
        return u'\uF8F0';
    if (byte >= 0xA1 && byte <= 0xDF)
        return char16_t(0xFF61 + (byte - 0xA1)); // half-width katakana
    if (byte >= 0xFD)
        return char16_t(0xF8F1 + (byte - 0xFD));
    return 0;
}

// Single bytes that ICU's table maps as Windows does: all below 80 but the three it swaps, and the
// half-width katakana.
bool readByIcuAsByWindows(unsigned char byte)
{
    if (byte < 0x80)
        return byte != 0x1A && byte != 0x1C && byte != 0x7F;
    return byte >= 0xA1 && byte <= 0xDF;
}

std::optional<unsigned char> singleByteOf(char16_t c)
{
    if (c < 0x80)
        return static_cast<unsigned char>(c);
    if (c == 0x80)
        return 0x80;
    if (c == 0xF8F0)
        return 0xA0;
    if (c >= 0xFF61 && c <= 0xFF9F)
        return static_cast<unsigned char>(0xA1 + (c - 0xFF61));
    if (c >= 0xF8F1 && c <= 0xF8F3)
        return static_cast<unsigned char>(0xFD + (c - 0xF8F1));
    return std::nullopt;
}

// Whether the bytes break the code page's shape: a lead byte without a trail byte, or one of the rows
// that hold no character at all (lead bytes 85, 86, EB, EC and EF). Seen without the conversion table,
// which most UTF-8 text with Japanese shows within its first lines, so that telling such a file from
// CP932 never loads the table.
bool breaksTheCodePage(QByteArrayView bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (!Cp932Codec::isLeadByte(data[i]))
            continue;
        if (i + 1 == bytes.size() || !Cp932Codec::isTrailByte(data[i + 1]))
            return true;
        const unsigned char lead = data[i];
        if (lead == 0x85 || lead == 0x86 || lead == 0xEB || lead == 0xEC || lead == 0xEF)
            return true;
        ++i;
    }
    return false;
}

} // namespace

QStringDecoder &Cp932Codec::decoder()
{
    if (!decoder_)
        decoder_.emplace(icuName);
    decoder_->resetState();
    return *decoder_;
}

QStringEncoder &Cp932Codec::encoder()
{
    if (!encoder_)
        encoder_.emplace(icuName);
    encoder_->resetState();
    return *encoder_;
}

QString Cp932Codec::decode(QByteArrayView bytes)
{
    return *decode(bytes, false);
}

std::optional<QString> Cp932Codec::decodeStrictly(QByteArrayView bytes)
{
    if (breaksTheCodePage(bytes))
        return std::nullopt;
    return decode(bytes, true);
}

std::optional<QString> Cp932Codec::decode(QByteArrayView bytes, bool strictly)
{
    QString text;
    text.reserve(bytes.size());
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype reach = 0;
    qsizetype i = 0;
    while (i < size) {
        // The longest stretch from here that ICU reads as Windows does goes to ICU in one call. A
        // stretch ends with a line once it has `reach` bytes, and each may reach twice as far as the one
        // before: a strict decoding that fails in the first lines stops there, and a long text still
        // takes few calls.
        qsizetype end = i;
        while (end < size) {
            if ((data[end] == '\n' || data[end] == '\r') && end - i >= reach) {
                ++end;
                break;
            }
            if (isLeadByte(data[end])) {
                if (end + 1 < size && isTrailByte(data[end + 1])) {
                    end += 2;
                    continue;
                }
                break;
            }
            if (!readByIcuAsByWindows(data[end]))
                break;
            ++end;
        }
        const qsizetype decodedBefore = text.size();
        if (end > i) {
            // No stretch is longer than the text, however many came before.
            reach = std::min(size, 2 * std::max(reach, end - i));
            QStringDecoder &stretchDecoder = decoder();
            if (stretchDecoder.isValid())
                text.append(stretchDecoder.decode(bytes.sliced(i, end - i)));
            else
                text.append(QString(end - i, QChar::ReplacementCharacter));
            i = end;
        } else {
            const unsigned char byte = data[i++];
            const char16_t single = byte < 0x80 ? char16_t(byte) : singleByteCharacter(byte);
            text.append(single || byte == 0 ? QChar(single) : QChar::ReplacementCharacter);
        }
        if (strictly && QStringView(text).sliced(decodedBefore).contains(QChar::ReplacementCharacter))
            return std::nullopt;
    }
    return text;
}

std::optional<QByteArray> Cp932Codec::encode(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    qsizetype i = 0;
    while (i < text.size()) {
        if (const auto single = singleByteOf(text[i].unicode())) {
            bytes.append(char(*single));
            ++i;
            continue;
        }
        qsizetype runEnd = i;
        while (runEnd < text.size() && !singleByteOf(text[runEnd].unicode()))
            ++runEnd;
        const QStringView run = text.sliced(i, runEnd - i);
        QStringEncoder &runEncoder = encoder();
        if (!runEncoder.isValid())
            return std::nullopt;
        const QByteArray encoded = runEncoder.encode(run);
        // ICU refuses what the code page lacks; the read-back check also refuses a character that
        // would only come back as another one.
        if (runEncoder.hasError() || encoded.size() != run.size() * 2 || decode(encoded) != run)
            return std::nullopt;
        bytes.append(encoded);
        i = runEnd;
    }
    return bytes;
}
