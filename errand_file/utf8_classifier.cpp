#include "errand_file/utf8_classifier.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HIBINOWA_UTF8_SIMD 1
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

#ifdef HIBINOWA_UTF8_SIMD

namespace {

// The table-lookup validation of Keiser and Lemire ("Validating UTF-8 in less than one instruction per
// byte", 2021): each byte pair is classified by the high nibble of the first byte, its low nibble and
// the high nibble of the second byte; the three lookups share a bit exactly when the pair is an error.
// It runs on 32 bytes a step with AVX2, on 64 with AVX-512; both steps below follow the same lines.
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

alignas(16) constexpr char byte1HighTable[16] = {tooLong,
                                                 tooLong,
                                                 tooLong,
                                                 tooLong,
                                                 tooLong,
                                                 tooLong,
                                                 tooLong,
                                                 tooLong,
                                                 twoContinuations,
                                                 twoContinuations,
                                                 twoContinuations,
                                                 twoContinuations,
                                                 tooShort | overlong2,
                                                 tooShort,
                                                 tooShort | overlong3 | surrogate,
                                                 tooShort | tooLarge | tooLarge1000 | overlong4};
alignas(16) constexpr char byte1LowTable[16] = {carry | overlong3 | overlong2 | overlong4,
                                                carry | overlong2,
                                                carry,
                                                carry,
                                                carry | tooLarge,
                                                carry | tooLarge | tooLarge1000,
                                                carry | tooLarge | tooLarge1000,
                                                carry | tooLarge | tooLarge1000,
                                                carry | tooLarge | tooLarge1000,
                                                carry | tooLarge | tooLarge1000,
                                                carry | tooLarge | tooLarge1000,
                                                carry | tooLarge | tooLarge1000,
                                                carry | tooLarge | tooLarge1000,
                                                carry | tooLarge | tooLarge1000 | surrogate,
                                                carry | tooLarge | tooLarge1000,
                                                carry | tooLarge | tooLarge1000};
alignas(16) constexpr char byte2HighTable[16] = {tooShort,
                                                 tooShort,
                                                 tooShort,
                                                 tooShort,
                                                 tooShort,
                                                 tooShort,
                                                 tooShort,
                                                 tooShort,
                                                 tooLong | overlong2 | twoContinuations | overlong3 | tooLarge1000 |
                                                     overlong4,
                                                 tooLong | overlong2 | twoContinuations | overlong3 | tooLarge,
                                                 tooLong | overlong2 | twoContinuations | surrogate | tooLarge,
                                                 tooLong | overlong2 | twoContinuations | surrogate | tooLarge,
                                                 tooShort,
                                                 tooShort,
                                                 tooShort,
                                                 tooShort};

// A block that ends inside a sequence is an error unless the next block completes it: its last three
// bytes must not start a sequence longer than what is left.
constexpr unsigned char incompleteLimitTail[3] = {0xF0 - 1, 0xE0 - 1, 0xC0 - 1};

// Bytes checked between two appends to the list of positions: 1 KiB, so that the positions gathered
// meanwhile, at most one a byte, fit in an array of 8 KiB on the stack.
constexpr qsizetype runBytes = 1024;

#define HIBINOWA_AVX2 __attribute__((target("avx2")))

// `input` shifted right by `n` bytes across the block boundary, the gap filled from `previous`.
template <int n> HIBINOWA_AVX2 inline __m256i previousBytes(__m256i input, __m256i previous)
{
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - n);
}

HIBINOWA_AVX2 inline __m256i table256(const char *table)
{
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(table)));
}

HIBINOWA_AVX2 inline __m256i lookupErrors(__m256i input, __m256i previous)
{
    const __m256i lowNibble = _mm256_set1_epi8(0x0F);
    const __m256i previous1 = previousBytes<1>(input, previous);
    const __m256i byte1High =
        _mm256_shuffle_epi8(table256(byte1HighTable), _mm256_and_si256(_mm256_srli_epi16(previous1, 4), lowNibble));
    const __m256i byte1Low = _mm256_shuffle_epi8(table256(byte1LowTable), _mm256_and_si256(previous1, lowNibble));
    const __m256i byte2High =
        _mm256_shuffle_epi8(table256(byte2HighTable), _mm256_and_si256(_mm256_srli_epi16(input, 4), lowNibble));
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

// Checks data[from, to): whole blocks unless `last`; the block before `from` is already checked.
HIBINOWA_AVX2 void checkAvx2(const char *data, qsizetype from, qsizetype to, bool last, char byte,
                             std::vector<qsizetype> *positions, Utf8Classifier::Progress &progress)
{
    alignas(32) unsigned char limitBytes[32];
    std::memset(limitBytes, 0xFF, 29);
    std::memcpy(limitBytes + 29, incompleteLimitTail, 3);
    const __m256i incompleteLimit = _mm256_load_si256(reinterpret_cast<const __m256i *>(limitBytes));
    const __m256i wanted = _mm256_set1_epi8(byte);
    __m256i error = _mm256_setzero_si256();
    __m256i previous =
        from >= 32 ? _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + from - 32)) : _mm256_setzero_si256();
    __m256i previousIncomplete = _mm256_subs_epu8(previous, incompleteLimit);
    bool invalid = progress.invalid;
    bool sawNonAscii = progress.sawNonAscii;
    // The positions in a run of blocks are gathered here and appended to the list after the run, so
    // that the loop over the blocks calls nothing and keeps its constants and state in registers
    // (a call may change any vector register).
    qsizetype found[runBytes];
    for (qsizetype run = from; run < to; run += runBytes) {
        const qsizetype runEnd = std::min(to, run + runBytes);
        qsizetype foundCount = 0;
        for (qsizetype offset = run; offset < runEnd; offset += 32) {
            __m256i input;
            if (offset + 32 <= to) {
                input = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + offset));
            } else {
                // The last partial block is padded with zero bytes, which end an open sequence as an
                // error.
                alignas(32) char block[32] = {};
                std::memcpy(block, data + offset, size_t(to - offset));
                input = _mm256_load_si256(reinterpret_cast<const __m256i *>(block));
            }
            if (positions) {
                for (quint32 hits = quint32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(input, wanted))); hits;
                     hits &= hits - 1)
                    found[foundCount++] = offset + std::countr_zero(hits);
            }
            if (invalid)
                continue;
            if (_mm256_movemask_epi8(input) == 0) {
                error = _mm256_or_si256(error, previousIncomplete);
                previousIncomplete = _mm256_setzero_si256();
            } else {
                sawNonAscii = true;
                error = _mm256_or_si256(error, lookupErrors(input, previous));
                previousIncomplete = _mm256_subs_epu8(input, incompleteLimit);
            }
            previous = input;
            // A file in another encoding is usually caught at its first non-ASCII character; then only
            // the positions are still wanted.
            if ((offset & 1023) == 0 && !_mm256_testz_si256(error, error)) {
                invalid = true;
                if (!positions) {
                    progress = {true, sawNonAscii};
                    return;
                }
            }
        }
        if (positions)
            positions->insert(positions->end(), found, found + foundCount);
    }
    if (last)
        error = _mm256_or_si256(error, previousIncomplete);
    progress = {invalid || !_mm256_testz_si256(error, error), sawNonAscii};
}

#define HIBINOWA_AVX512 __attribute__((target("avx512f,avx512bw")))

template <int n> HIBINOWA_AVX512 inline __m512i previousBytes(__m512i input, __m512i previous)
{
    // Each 128-bit lane next to the lane before it: the last lane of `previous`, then lanes 0..2.
    const __m512i lanesBefore =
        _mm512_permutex2var_epi64(previous, _mm512_setr_epi64(6, 7, 8, 9, 10, 11, 12, 13), input);
    return _mm512_alignr_epi8(input, lanesBefore, 16 - n);
}

HIBINOWA_AVX512 inline __m512i table512(const char *table)
{
    return _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_load_si128(reinterpret_cast<const __m128i *>(table)));
}

HIBINOWA_AVX512 inline __m512i lookupErrors(__m512i input, __m512i previous)
{
    const __m512i lowNibble = _mm512_set1_epi8(0x0F);
    const __m512i previous1 = previousBytes<1>(input, previous);
    const __m512i byte1High =
        _mm512_shuffle_epi8(table512(byte1HighTable), _mm512_and_si512(_mm512_srli_epi16(previous1, 4), lowNibble));
    const __m512i byte1Low = _mm512_shuffle_epi8(table512(byte1LowTable), _mm512_and_si512(previous1, lowNibble));
    const __m512i byte2High =
        _mm512_shuffle_epi8(table512(byte2HighTable), _mm512_and_si512(_mm512_srli_epi16(input, 4), lowNibble));
    const __m512i special = _mm512_and_si512(_mm512_and_si512(byte1High, byte1Low), byte2High);
    const __m512i isThirdByte =
        _mm512_subs_epu8(previousBytes<2>(input, previous), _mm512_set1_epi8(char(0xE0 - 0x80)));
    const __m512i isFourthByte =
        _mm512_subs_epu8(previousBytes<3>(input, previous), _mm512_set1_epi8(char(0xF0 - 0x80)));
    const __m512i mustBeContinuation =
        _mm512_and_si512(_mm512_or_si512(isThirdByte, isFourthByte), _mm512_set1_epi8(char(0x80)));
    return _mm512_xor_si512(mustBeContinuation, special);
}

HIBINOWA_AVX512 void checkAvx512(const char *data, qsizetype from, qsizetype to, bool last, char byte,
                                 std::vector<qsizetype> *positions, Utf8Classifier::Progress &progress)
{
    alignas(64) unsigned char limitBytes[64];
    std::memset(limitBytes, 0xFF, 61);
    std::memcpy(limitBytes + 61, incompleteLimitTail, 3);
    const __m512i incompleteLimit = _mm512_load_si512(limitBytes);
    const __m512i wanted = _mm512_set1_epi8(byte);
    __m512i error = _mm512_setzero_si512();
    __m512i previous = from >= 64 ? _mm512_loadu_si512(data + from - 64) : _mm512_setzero_si512();
    __m512i previousIncomplete = _mm512_subs_epu8(previous, incompleteLimit);
    bool invalid = progress.invalid;
    bool sawNonAscii = progress.sawNonAscii;
    // As in checkAvx2.
    qsizetype found[runBytes];
    for (qsizetype run = from; run < to; run += runBytes) {
        const qsizetype runEnd = std::min(to, run + runBytes);
        qsizetype foundCount = 0;
        for (qsizetype offset = run; offset < runEnd; offset += 64) {
            // The last partial block is loaded with zero bytes after the end, which end an open sequence
            // as an error.
            const __mmask64 present = to - offset >= 64 ? ~__mmask64(0) : (__mmask64(1) << (to - offset)) - 1;
            const __m512i input = _mm512_maskz_loadu_epi8(present, data + offset);
            if (positions) {
                for (quint64 hits = _mm512_cmpeq_epi8_mask(input, wanted); hits; hits &= hits - 1)
                    found[foundCount++] = offset + std::countr_zero(hits);
            }
            if (invalid)
                continue;
            if (_mm512_movepi8_mask(input) == 0) {
                error = _mm512_or_si512(error, previousIncomplete);
                previousIncomplete = _mm512_setzero_si512();
            } else {
                sawNonAscii = true;
                error = _mm512_or_si512(error, lookupErrors(input, previous));
                previousIncomplete = _mm512_subs_epu8(input, incompleteLimit);
            }
            previous = input;
            if ((offset & 1023) == 0 && _mm512_test_epi8_mask(error, error) != 0) {
                invalid = true;
                if (!positions) {
                    progress = {true, sawNonAscii};
                    return;
                }
            }
        }
        if (positions)
            positions->insert(positions->end(), found, found + foundCount);
    }
    if (last)
        error = _mm512_or_si512(error, previousIncomplete);
    progress = {invalid || _mm512_test_epi8_mask(error, error) != 0, sawNonAscii};
}

} // namespace

#endif

void Utf8Classifier::addBytes(QByteArrayView buffer, bool last, char byte, std::vector<qsizetype> *positions)
{
    // Whole blocks of the largest step only, so that every step finds the block before it complete.
    const qsizetype end = last ? buffer.size() : checked_ + (buffer.size() - checked_) / 64 * 64;
#ifdef HIBINOWA_UTF8_SIMD
    static const bool hasAvx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx512 || hasAvx2) {
        (hasAvx512 ? checkAvx512 : checkAvx2)(buffer.data(), checked_, end, last, byte, positions, progress_);
        checked_ = end;
        return;
    }
#endif
    if (positions) {
        const char *data = buffer.data();
        for (const char *hit = data + checked_, *stop = data + end;
             (hit = static_cast<const char *>(std::memchr(hit, byte, size_t(stop - hit)))); ++hit)
            positions->push_back(hit - data);
    }
    checked_ = end;
    if (last) {
        const Content content = classifyPortable(buffer);
        progress_ = {content == Content::Invalid, content == Content::Utf8};
    }
}

Utf8Classifier::Content Utf8Classifier::content() const
{
    if (progress_.invalid)
        return Content::Invalid;
    return progress_.sawNonAscii ? Content::Utf8 : Content::Ascii;
}

Content Utf8Classifier::classify(QByteArrayView bytes, char byte, std::vector<qsizetype> *positions)
{
    Utf8Classifier classifier;
    classifier.addBytes(bytes, true, byte, positions);
    return classifier.content();
}
