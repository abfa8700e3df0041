#include "Murmur2.h"

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Murmur2 {
namespace {

constexpr uint32_t g_murmurMultiplier = 0x5bd1e995;
constexpr int g_murmurShift = 24;
constexpr uint32_t g_murmurSeed = 1;

inline uint32_t mixMurmurBlock(uint32_t h, const unsigned char* bytes)
{
    uint32_t k = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    k *= g_murmurMultiplier;
    k ^= k >> g_murmurShift;
    k *= g_murmurMultiplier;
    h *= g_murmurMultiplier;
    h ^= k;
    return h;
}

inline uint32_t finishMurmur(uint32_t h, const unsigned char* tail, uint32_t tailLength)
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

// The running hash over the kept bytes: whole words go straight in, 0 to 3 bytes wait for the next call.
class Mixer
{
public:
    explicit Mixer(uint32_t keptCount) : m_hash(g_murmurSeed ^ keptCount) {}

    void add(const unsigned char* bytes, size_t length)
    {
        size_t i = 0;
        while (m_pendingLength != 0 && i < length) {
            m_pending[m_pendingLength++] = bytes[i++];
            if (m_pendingLength == 4) {
                m_hash = mixMurmurBlock(m_hash, m_pending);
                m_pendingLength = 0;
            }
        }
        uint32_t h = m_hash;
        for (; i + 4 <= length; i += 4)
            h = mixMurmurBlock(h, bytes + i);
        m_hash = h;
        while (i < length)
            m_pending[m_pendingLength++] = bytes[i++];
    }

    uint32_t finish() const { return finishMurmur(m_hash, m_pending, m_pendingLength); }

private:
    uint32_t m_hash;
    unsigned char m_pending[4] = {};
    uint32_t m_pendingLength = 0;
};

// Which bytes stay. The fingerprint's own set (whitespace) has a vector path; any other set goes through a
// table, one byte at a time.
class ByteFilter
{
public:
    explicit ByteFilter(const std::function<bool(char)>& skip)
    {
        bool whitespaceOnly = true;
        for (int value = 0; value < 256; ++value) {
            const bool skipped = skip && skip(static_cast<char>(value));
            m_keep[value] = skipped ? 0 : 1;
            whitespaceOnly = whitespaceOnly && skipped == isFingerprintWhitespace(static_cast<char>(value));
        }
        m_whitespaceOnly = whitespaceOnly;
    }

    size_t countKept(const unsigned char* bytes, size_t length) const
    {
        size_t i = 0;
        size_t kept = 0;
#ifdef __SSE2__
        if (m_whitespaceOnly) {
            // Byte-wide counters take at most 255 steps before they are summed up.
            const size_t vectorEnd = length - length % 16;
            while (i < vectorEnd) {
                const size_t runEnd = std::min(vectorEnd, i + 255 * 16);
                __m128i skipped = _mm_setzero_si128();
                for (; i < runEnd; i += 16)
                    skipped = _mm_sub_epi8(skipped, whitespaceHits(bytes + i));
                const __m128i sums = _mm_sad_epu8(skipped, _mm_setzero_si128());
                kept -= size_t(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
            }
            kept += i;
        }
#endif
        for (; i < length; ++i)
            kept += m_keep[bytes[i]];
        return kept;
    }

    // Copies the kept bytes to out, which has room for length + 16 bytes; returns how many it copied.
    size_t compact(const unsigned char* bytes, size_t length, unsigned char* out) const
    {
        size_t i = 0;
        size_t copied = 0;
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

private:
#ifdef __SSE2__
    // 0xff in each lane that holds one of the skipped bytes.
    static __m128i whitespaceHits(const unsigned char* bytes)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(9)), _mm_cmpeq_epi8(v, _mm_set1_epi8(10))),
                         _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(13)), _mm_cmpeq_epi8(v, _mm_set1_epi8(32))));
        return hits;
    }
    static unsigned whitespaceMask(const unsigned char* bytes)
    {
        return unsigned(_mm_movemask_epi8(whitespaceHits(bytes)));
    }
    static void copy16(const unsigned char* from, unsigned char* to)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    }
#endif

    std::array<unsigned char, 256> m_keep{};
    bool m_whitespaceOnly = false;
};

constexpr size_t g_compactSlab = 64 * 1024;

// Filters one slice through a bounded buffer into the mixer.
void mixKept(const ByteFilter& filter, const unsigned char* bytes, size_t length, unsigned char* slab, Mixer& mixer)
{
    for (size_t offset = 0; offset < length; offset += g_compactSlab) {
        const size_t slice = std::min(g_compactSlab, length - offset);
        mixer.add(slab, filter.compact(bytes + offset, slice, slab));
    }
}

// One pass over the reader; a read that yields nothing ends it, so a failing source cannot loop forever.
template <typename OnBlock>
void readMurmurPass(Reader* reader, char* buffer, int blockSize, OnBlock&& onBlock)
{
    do {
        const int read = reader->read(buffer, blockSize);
        if (read <= 0)
            break;
        onBlock(reinterpret_cast<const unsigned char*>(buffer), size_t(read));
    } while (!reader->eof());
}

}  // namespace

bool isFingerprintWhitespace(char c)
{
    return c == 9 || c == 10 || c == 13 || c == 32;
}

uint32_t hash(Reader* reader, unsigned long long blockSize, const std::function<bool(char)>& skip)
{
    const ByteFilter filter(skip);
    const int block = static_cast<int>(std::clamp<unsigned long long>(blockSize, 4, INT_MAX));
    const auto buffer = std::make_unique<char[]>(block);
    const auto slab = std::make_unique<unsigned char[]>(g_compactSlab + 16);

    uint32_t count = 0;
    readMurmurPass(reader, buffer.get(), block, [&](const unsigned char* bytes, size_t length) {
        count += uint32_t(filter.countKept(bytes, length));
    });
    reader->goToBeginning();

    Mixer mixer(count);
    readMurmurPass(reader, buffer.get(), block, [&](const unsigned char* bytes, size_t length) {
        mixKept(filter, bytes, length, slab.get(), mixer);
    });
    return mixer.finish();
}

uint32_t hash(const char* data, size_t size, const std::function<bool(char)>& skip)
{
    const ByteFilter filter(skip);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const auto slab = std::make_unique<unsigned char[]>(g_compactSlab + 16);
    Mixer mixer(uint32_t(filter.countKept(bytes, size)));
    mixKept(filter, bytes, size, slab.get(), mixer);
    return mixer.finish();
}

void FourBytes_MurmurHash2(const unsigned char* bytes, IncrementalHashInfo& info)
{
    if (info.len >= 4) {
        info.hash = mixMurmurBlock(info.hash, bytes);
        info.len -= 4;
        return;
    }
    info.hash = finishMurmur(info.hash, bytes, info.len);
    info.len = 0;
}

}  // namespace Murmur2
