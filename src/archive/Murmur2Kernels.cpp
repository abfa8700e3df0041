#include "Murmur2Kernels.h"

#include <algorithm>
#include <cstring>

#include "archive/Murmur2.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUILL_MURMUR2_AVX512 1
#define QUILL_MURMUR2_SSSE3 1
#endif

namespace Murmur2 {
namespace {

#ifdef __SSE2__
// 0xff in each lane that holds one of the skipped bytes.
__m128i whitespaceHits(const unsigned char* bytes)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(9)), _mm_cmpeq_epi8(v, _mm_set1_epi8(10))),
                     _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(13)), _mm_cmpeq_epi8(v, _mm_set1_epi8(32))));
    return hits;
}
unsigned whitespaceMask(const unsigned char* bytes)
{
    return unsigned(_mm_movemask_epi8(whitespaceHits(bytes)));
}
void copy16(const unsigned char* from, unsigned char* to)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
}
#endif

#ifdef QUILL_MURMUR2_AVX512
// Built for any x86-64 and chosen at run time: byte compression picks the kept bytes of 64 at once.
#define QUILL_AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt")))

QUILL_AVX512_TARGET __mmask64 whitespaceMask64(const unsigned char* bytes)
{
    const __m512i v = _mm512_loadu_si512(bytes);
    return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(9)) | _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(10)) |
           _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(13)) | _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(32));
}

// Both stop at the last whole 64 bytes and return how far they got.
QUILL_AVX512_TARGET size_t countKeptAvx512(const unsigned char* bytes, size_t length, size_t& kept)
{
    size_t i = 0;
    for (; i + 64 <= length; i += 64)
        kept += size_t(64 - _mm_popcnt_u64(whitespaceMask64(bytes + i)));
    return i;
}

// Writes no further than out + length.
QUILL_AVX512_TARGET size_t compactAvx512(const unsigned char* bytes, size_t length, unsigned char* out, size_t& copied)
{
    size_t i = 0;
    for (; i + 64 <= length; i += 64) {
        const __mmask64 keep = ~whitespaceMask64(bytes + i);
        const __m512i packed = _mm512_maskz_compress_epi8(keep, _mm512_loadu_si512(bytes + i));
        _mm512_storeu_si512(out + copied, packed);
        copied += size_t(_mm_popcnt_u64(keep));
    }
    return i;
}

bool hasAvx512Compress()
{
    static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("popcnt");
    return supported;
}
#undef QUILL_AVX512_TARGET
#endif

#ifdef QUILL_MURMUR2_SSSE3
#define QUILL_SSSE3_TARGET __attribute__((target("ssse3")))

// For each set of skipped bytes among 8, the byte order that puts the kept ones first, and their count.
struct MurmurKeptShuffles
{
    uint64_t order[256];
    unsigned char kept[256];
};

const MurmurKeptShuffles& murmurKeptShuffles()
{
    static const MurmurKeptShuffles shuffles = [] {
        MurmurKeptShuffles table{};
        for (unsigned skipped = 0; skipped < 256; ++skipped) {
            uint64_t order = 0;
            unsigned kept = 0;
            for (unsigned lane = 0; lane < 8; ++lane) {
                if (!(skipped & (1u << lane)))
                    order |= uint64_t(lane) << (8 * kept++);
            }
            // The unused places pick nothing (their high bit is set).
            for (unsigned place = kept; place < 8; ++place)
                order |= uint64_t(0x80) << (8 * place);
            table.order[skipped] = order;
            table.kept[skipped] = static_cast<unsigned char>(kept);
        }
        return table;
    }();
    return shuffles;
}

// How far the chain stays behind the compacted bytes, so it reads words whose stores have landed rather
// than waiting on stores still in flight.
constexpr size_t g_murmurMixLag = 128;

// Picks the kept bytes of 16 at a time and mixes them in the same loop: the chain is bound by the latency of
// its multiplies, so the filtering runs in the time the chain waits. `out` holds `filled` (0 to 3) bytes on
// entry and the bytes after the last whole word on return; it has room for filled + length + 8.
QUILL_SSSE3_TARGET uint32_t mixWhitespaceKeptSsse3(uint32_t h,
                                                   const unsigned char* bytes,
                                                   size_t length,
                                                   const std::array<unsigned char, 256>& keep,
                                                   unsigned char* out,
                                                   size_t& filled)
{
    const MurmurKeptShuffles& shuffles = murmurKeptShuffles();
    const __m128i upperLanes = _mm_set1_epi8(8);
    size_t written = filled;
    size_t mixed = 0;
    size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const unsigned mask = unsigned(_mm_movemask_epi8(whitespaceHits(bytes + i)));
        const unsigned low = mask & 0xff;
        const unsigned high = mask >> 8;
        const __m128i lowOrder = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&shuffles.order[low]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + written), _mm_shuffle_epi8(v, lowOrder));
        written += shuffles.kept[low];
        const __m128i highOrder =
            _mm_add_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&shuffles.order[high])), upperLanes);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + written), _mm_shuffle_epi8(v, highOrder));
        written += shuffles.kept[high];
        if (written >= mixed + 16 + g_murmurMixLag) {
            h = mixMurmurBlock(h, out + mixed);
            h = mixMurmurBlock(h, out + mixed + 4);
            h = mixMurmurBlock(h, out + mixed + 8);
            h = mixMurmurBlock(h, out + mixed + 12);
            mixed += 16;
        }
    }
    for (; i < length; ++i) {
        out[written] = bytes[i];
        written += keep[bytes[i]];
    }
    for (; mixed + 4 <= written; mixed += 4)
        h = mixMurmurBlock(h, out + mixed);
    filled = written - mixed;
    std::memmove(out, out + mixed, filled);
    return h;
}

bool hasSsse3()
{
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}
#undef QUILL_SSSE3_TARGET
#endif

}  // namespace

uint32_t finishMurmur(uint32_t h, const unsigned char* tail, uint32_t tailLength)
{
    switch (tailLength) {
        case 3:
            h ^= uint32_t(tail[2]) << 16;
            [[fallthrough]];
        case 2:
            h ^= uint32_t(tail[1]) << 8;
            [[fallthrough]];
        case 1:
            h ^= uint32_t(tail[0]);
            h *= g_murmurMultiplier;
            break;
        default:
            break;
    }
    h ^= h >> 13;
    h *= g_murmurMultiplier;
    h ^= h >> 15;
    return h;
}

void Mixer::add(const unsigned char* bytes, size_t length)
{
    size_t i = 0;
    if (m_pendingLength != 0) {
        // Complete the block an earlier call left open.
        i = std::min<size_t>(sizeof(m_pending) - m_pendingLength, length);
        std::memcpy(m_pending + m_pendingLength, bytes, i);
        m_pendingLength += uint32_t(i);
        if (m_pendingLength < sizeof(m_pending))
            return;
        m_hash = mixMurmurBlock(m_hash, m_pending);
        m_pendingLength = 0;
    }
    uint32_t h = m_hash;
    for (; i + 4 <= length; i += 4)
        h = mixMurmurBlock(h, bytes + i);
    m_hash = h;
    m_pendingLength = uint32_t(length - i);
    std::memcpy(m_pending, bytes + i, m_pendingLength);
}

void Mixer::addKept(const ByteFilter& filter, const unsigned char* bytes, size_t length, unsigned char* scratch)
{
    for (size_t offset = 0; offset < length; offset += g_filterSlice) {
        const size_t slice = std::min(g_filterSlice, length - offset);
#ifdef QUILL_MURMUR2_SSSE3
        if (filter.m_ssse3) {
            size_t filled = m_pendingLength;
            std::memcpy(scratch, m_pending, filled);
            m_hash = mixWhitespaceKeptSsse3(m_hash, bytes + offset, slice, filter.m_keep, scratch, filled);
            std::memcpy(m_pending, scratch, filled);
            m_pendingLength = uint32_t(filled);
            continue;
        }
#endif
        add(scratch, filter.compact(bytes + offset, slice, scratch));
    }
}

ByteFilter::ByteFilter(const std::function<bool(char)>& skip, [[maybe_unused]] bool wideVectors)
{
    bool whitespaceOnly = true;
    for (int value = 0; value < 256; ++value) {
        const bool skipped = skip && skip(static_cast<char>(value));
        m_keep[value] = skipped ? 0 : 1;
        whitespaceOnly = whitespaceOnly && skipped == isFingerprintWhitespace(static_cast<char>(value));
    }
    m_whitespaceOnly = whitespaceOnly;
#ifdef QUILL_MURMUR2_AVX512
    m_avx512 = whitespaceOnly && wideVectors && hasAvx512Compress();
#endif
#ifdef QUILL_MURMUR2_SSSE3
    m_ssse3 = whitespaceOnly && hasSsse3();
#endif
}

size_t ByteFilter::countKept(const unsigned char* bytes, size_t length) const
{
    size_t i = 0;
    size_t kept = 0;
#ifdef QUILL_MURMUR2_AVX512
    if (m_avx512)
        i = countKeptAvx512(bytes, length, kept);
#endif
#ifdef __SSE2__
    if (m_whitespaceOnly) {
        // Byte-wide counters take at most 255 steps before they are summed up.
        const size_t start = i;
        const size_t vectorEnd = i + (length - i) / 16 * 16;
        while (i < vectorEnd) {
            const size_t runEnd = std::min(vectorEnd, i + 255 * 16);
            __m128i skipped = _mm_setzero_si128();
            for (; i < runEnd; i += 16)
                skipped = _mm_sub_epi8(skipped, whitespaceHits(bytes + i));
            const __m128i sums = _mm_sad_epu8(skipped, _mm_setzero_si128());
            kept -= size_t(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
        }
        kept += vectorEnd - start;
    }
#endif
    for (; i < length; ++i)
        kept += m_keep[bytes[i]];
    return kept;
}

size_t ByteFilter::compact(const unsigned char* bytes, size_t length, unsigned char* out) const
{
    size_t i = 0;
    size_t copied = 0;
#ifdef QUILL_MURMUR2_AVX512
    if (m_avx512)
        i = compactAvx512(bytes, length, out, copied);
#endif
#ifdef __SSE2__
    // Each step may load up to 31 bytes ahead, so the vector loop stops 32 bytes before the end.
    if (m_whitespaceOnly) {
        for (; i + 32 <= length; i += 16) {
            unsigned mask = whitespaceMask(bytes + i);
            size_t start = 0;
            while (mask != 0) {
                const size_t end = size_t(__builtin_ctz(mask));
                copy16(bytes + i + start, out + copied);
                copied += end - start;
                start = end + 1;
                mask &= mask - 1;
            }
            copy16(bytes + i + start, out + copied);
            copied += 16 - start;
        }
    }
#endif
    for (; i < length; ++i) {
        out[copied] = bytes[i];
        copied += m_keep[bytes[i]];
    }
    return copied;
}

}  // namespace Murmur2
