#include "errand_file/utf8_classifier.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HIBINOWA_UTF8_AVX2 1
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

#ifdef HIBINOWA_UTF8_AVX2

namespace {

// The table-lookup validation of Keiser and Lemire ("Validating UTF-8 in less than one instruction per
// byte", 2021): each byte pair is classified by the high nibble of the first byte, its low nibble and
// the high nibble of the second byte; the three lookups share a bit exactly when the pair is an error.
constexpr char tooShort = 1 << 0;  // lead byte not followed by a continuation
constexpr char tooLong = 1 << 1;   // ASCII followed by a continuation
constexpr char overlong3 = 1 << 2; // E0 80..9F
constexpr char tooLarge = 1 << 3;  // above U+10FFFF
constexpr char surrogate = 1 << 4; // ED A0..BF
constexpr char overlong2 = 1 << 5; // C0..C1
constexpr char tooLarge1000 = 1 << 6;
constexpr char overlong4 = 1 << 6; // F0 80..8F
constexpr char twoContinuations = char(1 << 7);
constexpr char carry = tooShort | tooLong | twoContinuations;

#define HIBINOWA_AVX2 __attribute__((target("avx2")))

// The byte table repeated in both 128-bit lanes, as the lane-wise shuffle needs it.
#define HIBINOWA_TABLE(...) _mm256_setr_epi8(__VA_ARGS__, __VA_ARGS__)

// `input` shifted right by `n` bytes across the block boundary, the gap filled from `previous`.
template <int n> HIBINOWA_AVX2 inline __m256i previousBytes(__m256i input, __m256i previous)
{
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - n);
}

HIBINOWA_AVX2 inline __m256i lookupErrors(__m256i input, __m256i previous)
{
    const __m256i lowNibble = _mm256_set1_epi8(0x0F);
    const __m256i previous1 = previousBytes<1>(input, previous);
    const __m256i byte1HighTable =
        HIBINOWA_TABLE(tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, twoContinuations,
                       twoContinuations, twoContinuations, twoContinuations, tooShort | overlong2, tooShort,
                       tooShort | overlong3 | surrogate, tooShort | tooLarge | tooLarge1000 | overlong4);
    const __m256i byte1LowTable = HIBINOWA_TABLE(
        carry | overlong3 | overlong2 | overlong4, carry | overlong2, carry, carry, carry | tooLarge,
        carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000,
        carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000,
        carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000 | surrogate,
        carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000);
    const __m256i byte2HighTable = HIBINOWA_TABLE(
        tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort,
        tooLong | overlong2 | twoContinuations | overlong3 | tooLarge1000 | overlong4,
        tooLong | overlong2 | twoContinuations | overlong3 | tooLarge,
        tooLong | overlong2 | twoContinuations | surrogate | tooLarge,
        tooLong | overlong2 | twoContinuations | surrogate | tooLarge, tooShort, tooShort, tooShort, tooShort);

    const __m256i byte1High =
        _mm256_shuffle_epi8(byte1HighTable, _mm256_and_si256(_mm256_srli_epi16(previous1, 4), lowNibble));
    const __m256i byte1Low = _mm256_shuffle_epi8(byte1LowTable, _mm256_and_si256(previous1, lowNibble));
    const __m256i byte2High =
        _mm256_shuffle_epi8(byte2HighTable, _mm256_and_si256(_mm256_srli_epi16(input, 4), lowNibble));
    const __m256i special = _mm256_and_si256(_mm256_and_si256(byte1High, byte1Low), byte2High);

    // The third and fourth bytes of long sequences must be continuations, and only they may follow
    // another continuation.
    const __m256i isThirdByte =
        _mm256_subs_epu8(previousBytes<2>(input, previous), _mm256_set1_epi8(char(0xE0 - 0x80)));
    const __m256i isFourthByte =
        _mm256_subs_epu8(previousBytes<3>(input, previous), _mm256_set1_epi8(char(0xF0 - 0x80)));
    const __m256i mustBeContinuation =
        _mm256_and_si256(_mm256_or_si256(isThirdByte, isFourthByte), _mm256_set1_epi8(char(0x80)));
    return _mm256_xor_si256(mustBeContinuation, special);
}

struct Avx2Validation {
    __m256i error;
    __m256i previous;
    // Non-zero when the previous block ended inside a sequence: an error unless this block completes it.
    __m256i previousIncomplete;
    bool sawNonAscii;
};

HIBINOWA_AVX2 inline void validateBlock(Avx2Validation &state, __m256i input)
{
    if (_mm256_movemask_epi8(input) == 0) {
        state.error = _mm256_or_si256(state.error, state.previousIncomplete);
        state.previousIncomplete = _mm256_setzero_si256();
    } else {
        const __m256i incompleteLimit =
            _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                             -1, -1, -1, -1, -1, -1, char(0xF0 - 1), char(0xE0 - 1), char(0xC0 - 1));
        state.sawNonAscii = true;
        state.error = _mm256_or_si256(state.error, lookupErrors(input, state.previous));
        state.previousIncomplete = _mm256_subs_epu8(input, incompleteLimit);
    }
    state.previous = input;
}

HIBINOWA_AVX2 inline bool hasError(__m256i error)
{
    return !_mm256_testz_si256(error, error);
}

HIBINOWA_AVX2 inline void collectPositions(std::vector<qsizetype> *positions, __m256i input, __m256i wanted,
                                           qsizetype offset)
{
    quint32 found = quint32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(input, wanted)));
    while (found) {
        positions->push_back(offset + std::countr_zero(found));
        found &= found - 1;
    }
}

HIBINOWA_AVX2 Content classifyAvx2(const char *data, qsizetype size, char byte, std::vector<qsizetype> *positions)
{
    Avx2Validation state{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(), false};
    const __m256i wanted = _mm256_set1_epi8(byte);
    qsizetype offset = 0;
    bool invalid = false;
    for (; offset + 32 <= size; offset += 32) {
        const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + offset));
        if (positions)
            collectPositions(positions, input, wanted, offset);
        if (!invalid) {
            validateBlock(state, input);
            // A file in another encoding is usually caught at its first non-ASCII character; then
            // only the positions are still wanted.
            if ((offset & 1023) == 0 && hasError(state.error)) {
                invalid = true;
                if (!positions)
                    return Content::Invalid;
            }
        }
    }
    if (offset < size) {
        // The last partial block is padded with zero bytes, which end an open sequence as an error.
        alignas(32) char block[32] = {};
        std::memcpy(block, data + offset, size_t(size - offset));
        const __m256i input = _mm256_load_si256(reinterpret_cast<const __m256i *>(block));
        if (positions)
            collectPositions(positions, input, wanted, offset);
        validateBlock(state, input);
    }
    if (invalid || hasError(_mm256_or_si256(state.error, state.previousIncomplete)))
        return Content::Invalid;
    return state.sawNonAscii ? Content::Utf8 : Content::Ascii;
}

} // namespace

#endif

Content Utf8Classifier::classify(QByteArrayView bytes, char byte, std::vector<qsizetype> *positions)
{
#ifdef HIBINOWA_UTF8_AVX2
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx2)
        return classifyAvx2(bytes.data(), bytes.size(), byte, positions);
#endif
    if (positions) {
        for (const char *hit = bytes.data(), *end = hit + bytes.size();
             (hit = static_cast<const char *>(std::memchr(hit, byte, size_t(end - hit)))); ++hit)
            positions->push_back(hit - bytes.data());
    }
    return classifyPortable(bytes);
}
