#include "Murmur2.h"

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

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

// One pass over the reader; a read that yields nothing ends it, so a failing source cannot loop forever.
template <typename OnBlock>
void readMurmurPass(Reader* reader, char* buffer, int blockSize, OnBlock&& onBlock)
{
    do {
        const int read = reader->read(buffer, blockSize);
        if (read <= 0)
            break;
        onBlock(reinterpret_cast<const unsigned char*>(buffer), read);
    } while (!reader->eof());
}

}  // namespace

uint32_t hash(Reader* reader, unsigned long long blockSize, const std::function<bool(char)>& skip)
{
    // The predicate is asked once per byte value, not once per byte.
    std::array<bool, 256> skipped{};
    for (int value = 0; value < 256; ++value)
        skipped[value] = skip && skip(static_cast<char>(value));

    const int block = static_cast<int>(std::clamp<unsigned long long>(blockSize, 4, INT_MAX));
    const auto buffer = std::make_unique<char[]>(block);

    uint32_t count = 0;
    readMurmurPass(reader, buffer.get(), block, [&](const unsigned char* bytes, int length) {
        for (int i = 0; i < length; ++i)
            count += skipped[bytes[i]] ? 0 : 1;
    });
    reader->goToBeginning();

    uint32_t h = g_murmurSeed ^ count;
    unsigned char pending[4];
    uint32_t pendingLength = 0;
    readMurmurPass(reader, buffer.get(), block, [&](const unsigned char* bytes, int length) {
        for (int i = 0; i < length; ++i) {
            const unsigned char byte = bytes[i];
            if (skipped[byte])
                continue;
            pending[pendingLength++] = byte;
            if (pendingLength == 4) {
                h = mixMurmurBlock(h, pending);
                pendingLength = 0;
            }
        }
    });
    return finishMurmur(h, pending, pendingLength);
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
