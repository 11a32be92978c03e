#include "errand_file/utf8_classifier.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HIBINOWA_UTF8_SSSE3 1
#endif

using Content = Utf8Classifier::Content;

Content Utf8Classifier::classifyPortable(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    bool sawNonAscii = false;
    while (p < end) {
        if (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        sawNonAscii = true;
        int length;
        unsigned minimum;
        unsigned codePoint;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, minimum = 0x80, codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, minimum = 0x800, codePoint = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, minimum = 0x10000, codePoint = lead & 0x07;
        } else {
            return Content::Invalid;
        }
        if (end - p < length)
            return Content::Invalid;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return Content::Invalid;
            codePoint = (codePoint << 6) | (p[i] & 0x3F);
        }
        if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return Content::Invalid;
        p += length;
    }
    return sawNonAscii ? Content::Utf8 : Content::Ascii;
}

#ifdef HIBINOWA_UTF8_SSSE3

namespace {

// The table-lookup validation of Keiser and Lemire ("Validating UTF-8 in less than one instruction per
// byte", 2021): each byte pair is classified by the high nibble of the first byte, its low nibble and
// the high nibble of the second byte; the three lookups share a bit exactly when the pair is an error.
constexpr char tooShort = 1 << 0;   // lead byte not followed by a continuation
constexpr char tooLong = 1 << 1;    // ASCII followed by a continuation
constexpr char overlong3 = 1 << 2;  // E0 80..9F
constexpr char tooLarge = 1 << 3;   // above U+10FFFF
constexpr char surrogate = 1 << 4;  // ED A0..BF
constexpr char overlong2 = 1 << 5;  // C0..C1
constexpr char tooLarge1000 = 1 << 6;
constexpr char overlong4 = 1 << 6;  // F0 80..8F
constexpr char twoContinuations = char(1 << 7);
constexpr char carry = tooShort | tooLong | twoContinuations;

__attribute__((target("ssse3"))) __m128i lookupErrors(__m128i input, __m128i previous)
{
    const __m128i lowNibble = _mm_set1_epi8(0x0F);
    const __m128i previous1 = _mm_alignr_epi8(input, previous, 15);

    const __m128i byte1HighTable = _mm_setr_epi8(
        tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong,
        twoContinuations, twoContinuations, twoContinuations, twoContinuations,
        tooShort | overlong2, tooShort, tooShort | overlong3 | surrogate,
        tooShort | tooLarge | tooLarge1000 | overlong4);
    const __m128i byte1LowTable = _mm_setr_epi8(
        carry | overlong3 | overlong2 | overlong4, carry | overlong2, carry, carry, carry | tooLarge,
        carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000,
        carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000,
        carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000,
        carry | tooLarge | tooLarge1000 | surrogate, carry | tooLarge | tooLarge1000,
        carry | tooLarge | tooLarge1000);
    const __m128i byte2HighTable = _mm_setr_epi8(
        tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort,
        tooLong | overlong2 | twoContinuations | overlong3 | tooLarge1000 | overlong4,
        tooLong | overlong2 | twoContinuations | overlong3 | tooLarge,
        tooLong | overlong2 | twoContinuations | surrogate | tooLarge,
        tooLong | overlong2 | twoContinuations | surrogate | tooLarge,
        tooShort, tooShort, tooShort, tooShort);

    const __m128i byte1High =
        _mm_shuffle_epi8(byte1HighTable, _mm_and_si128(_mm_srli_epi16(previous1, 4), lowNibble));
    const __m128i byte1Low = _mm_shuffle_epi8(byte1LowTable, _mm_and_si128(previous1, lowNibble));
    const __m128i byte2High =
        _mm_shuffle_epi8(byte2HighTable, _mm_and_si128(_mm_srli_epi16(input, 4), lowNibble));
    const __m128i special = _mm_and_si128(_mm_and_si128(byte1High, byte1Low), byte2High);

    // The third and fourth bytes of long sequences must be continuations, and only they may follow
    // another continuation.
    const __m128i previous2 = _mm_alignr_epi8(input, previous, 14);
    const __m128i previous3 = _mm_alignr_epi8(input, previous, 13);
    const __m128i isThirdByte = _mm_subs_epu8(previous2, _mm_set1_epi8(char(0xE0 - 0x80)));
    const __m128i isFourthByte = _mm_subs_epu8(previous3, _mm_set1_epi8(char(0xF0 - 0x80)));
    const __m128i mustBeContinuation =
        _mm_and_si128(_mm_or_si128(isThirdByte, isFourthByte), _mm_set1_epi8(char(0x80)));
    return _mm_xor_si128(mustBeContinuation, special);
}

__attribute__((target("ssse3"))) Content classifySsse3(const char *data, qsizetype size)
{
    // A block that ends inside a sequence leaves a non-zero "incomplete" mark, an error unless the
    // next block completes it.
    const __m128i incompleteLimit = _mm_setr_epi8(
        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, char(0xF0 - 1), char(0xE0 - 1), char(0xC0 - 1));
    __m128i error = _mm_setzero_si128();
    __m128i previous = _mm_setzero_si128();
    __m128i previousIncomplete = _mm_setzero_si128();
    bool sawNonAscii = false;

    auto step = [&](__m128i input) {
        if (_mm_movemask_epi8(input) == 0) {
            error = _mm_or_si128(error, previousIncomplete);
            previousIncomplete = _mm_setzero_si128();
        } else {
            sawNonAscii = true;
            error = _mm_or_si128(error, lookupErrors(input, previous));
            previousIncomplete = _mm_subs_epu8(input, incompleteLimit);
        }
        previous = input;
    };

    qsizetype offset = 0;
    for (; offset + 64 <= size; offset += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + offset));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + offset + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + offset + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + offset + 48));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0) {
            error = _mm_or_si128(error, previousIncomplete);
            previousIncomplete = _mm_setzero_si128();
            previous = d;
        } else {
            step(a), step(b), step(c), step(d);
            // Stop early on the first error: a file in another encoding is usually caught at its
            // first non-ASCII character.
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(error, _mm_setzero_si128())) != 0xFFFF)
                return Content::Invalid;
        }
    }
    for (; offset < size; offset += 16) {
        // The last partial block is padded with zero bytes, which end any open sequence as an error.
        alignas(16) char block[16] = {};
        std::memcpy(block, data + offset, size_t(qMin<qsizetype>(16, size - offset)));
        step(_mm_load_si128(reinterpret_cast<const __m128i *>(block)));
    }
    error = _mm_or_si128(error, previousIncomplete);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(error, _mm_setzero_si128())) != 0xFFFF)
        return Content::Invalid;
    return sawNonAscii ? Content::Utf8 : Content::Ascii;
}

} // namespace

#endif

Content Utf8Classifier::classify(QByteArrayView bytes)
{
#ifdef HIBINOWA_UTF8_SSSE3
    static const bool hasSsse3 = __builtin_cpu_supports("ssse3");
    if (hasSsse3)
        return classifySsse3(bytes.data(), bytes.size());
#endif
    return classifyPortable(bytes);
}
