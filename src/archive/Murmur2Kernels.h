#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

// The two inner loops of the fingerprint: picking the kept bytes and the MurmurHash2 chain over them.
namespace Murmur2 {

constexpr uint32_t g_murmurMultiplier = 0x5bd1e995;
constexpr uint32_t g_murmurSeed = 1;

inline uint32_t mixMurmurBlock(uint32_t h, const unsigned char* bytes)
{
    uint32_t k = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    k *= g_murmurMultiplier;
    k ^= k >> 24;
    k *= g_murmurMultiplier;
    h *= g_murmurMultiplier;
    h ^= k;
    return h;
}

uint32_t finishMurmur(uint32_t h, const unsigned char* tail, uint32_t tailLength);

class ByteFilter;

// The running hash over the kept bytes: whole words go straight in, 0 to 3 bytes wait for the next call.
class Mixer
{
public:
    explicit Mixer(uint32_t keptCount) : m_hash(g_murmurSeed ^ keptCount) {}

    void add(const unsigned char* bytes, size_t length);
    // Mixes the bytes of `bytes` that the filter keeps; scratch has room for g_filterScratch bytes.
    void addKept(const ByteFilter& filter, const unsigned char* bytes, size_t length, unsigned char* scratch);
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
    // wideVectors: whether the whitespace set may use AVX-512 where the processor has it.
    explicit ByteFilter(const std::function<bool(char)>& skip, bool wideVectors = true);

    size_t countKept(const unsigned char* bytes, size_t length) const;
    // Copies the kept bytes to out, which has room for length + g_compactSlack bytes; returns how many it
    // copied.
    size_t compact(const unsigned char* bytes, size_t length, unsigned char* out) const;

private:
    friend class Mixer;

    std::array<unsigned char, 256> m_keep{};
    bool m_whitespaceOnly = false;
    bool m_avx512 = false;
    bool m_ssse3 = false;
};

// Room past the kept bytes that compact() may scribble on.
constexpr size_t g_compactSlack = 16;

// Input taken per step of Mixer::addKept, and the scratch room it needs for that.
constexpr size_t g_filterSlice = 64 * 1024;
constexpr size_t g_filterScratch = g_filterSlice + 4 + g_compactSlack;

}  // namespace Murmur2
