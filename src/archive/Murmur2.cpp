#include "Murmur2.h"

#include <algorithm>
#include <memory>

#include "archive/Murmur2Kernels.h"

namespace Murmur2 {
namespace {

constexpr size_t g_compactSlab = 64 * 1024;

// Fills the buffer with up to `capacity` bytes through reads of up to `readSize`; `ended` tells that the
// source has nothing more. A read that yields nothing ends it too, so a failing source cannot loop forever.
size_t readBlock(Reader* reader, unsigned char* buffer, size_t capacity, size_t readSize, bool& ended)
{
    size_t filled = 0;
    ended = false;
    while (filled < capacity) {
        const int read =
            reader->read(reinterpret_cast<char*>(buffer + filled), int(std::min(readSize, capacity - filled)));
        if (read <= 0) {
            ended = true;
            break;
        }
        filled += size_t(read);
        if (reader->eof()) {
            ended = true;
            break;
        }
    }
    return filled;
}

// Filters one slice through a bounded buffer into the mixer.
void mixKept(const ByteFilter& filter, const unsigned char* bytes, size_t length, unsigned char* slab, Mixer& mixer)
{
    for (size_t offset = 0; offset < length; offset += g_compactSlab) {
        const size_t slice = std::min(g_compactSlab, length - offset);
        mixer.add(slab, filter.compact(bytes + offset, slice, slab));
    }
}

}  // namespace

bool isFingerprintWhitespace(char c)
{
    return c == 9 || c == 10 || c == 13 || c == 32;
}

uint32_t hash(Reader* reader, unsigned long long blockSize, const std::function<bool(char)>& skip)
{
    const ByteFilter filter(skip);
    const size_t readSize = size_t(std::clamp<unsigned long long>(blockSize, 4, g_readBlock));
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(g_readBlock);
    const auto slab = std::make_unique_for_overwrite<unsigned char[]>(g_compactSlab + g_compactSlack);

    uint32_t count = 0;
    size_t blocks = 0;
    size_t firstLength = 0;
    for (bool ended = false; !ended;) {
        const size_t length = readBlock(reader, buffer.get(), g_readBlock, readSize, ended);
        if (length == 0)
            break;
        count += uint32_t(filter.countKept(buffer.get(), length));
        if (++blocks == 1)
            firstLength = length;
    }

    Mixer mixer(count);
    // A source that fits in one block is still in the buffer.
    if (blocks <= 1) {
        mixKept(filter, buffer.get(), firstLength, slab.get(), mixer);
        return mixer.finish();
    }
    // A helper thread reading ahead while the chain runs measured no faster: the blocks then reach the chain
    // from another core's cache.
    reader->goToBeginning();
    for (bool ended = false; !ended;)
        mixKept(filter, buffer.get(), readBlock(reader, buffer.get(), g_readBlock, readSize, ended), slab.get(), mixer);
    return mixer.finish();
}

uint32_t hash(const char* data, size_t size, const std::function<bool(char)>& skip)
{
    const ByteFilter filter(skip);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const auto slab = std::make_unique_for_overwrite<unsigned char[]>(g_compactSlab + g_compactSlack);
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
