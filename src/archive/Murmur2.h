#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// The CurseForge fingerprint: 32-bit MurmurHash2, seed 1, over the bytes a predicate does not skip.
namespace Murmur2 {

// Byte source read once to count the kept bytes (the length seeds the hash) and, when it is larger than one
// block, once more to mix them.
class Reader
{
public:
    virtual ~Reader() = default;
    // Returns the number of bytes read; zero or less ends the current pass.
    virtual int read(char* buffer, int length) = 0;
    virtual bool eof() = 0;
    virtual void goToBeginning() = 0;
    virtual void close() = 0;
    // The number of bytes from the beginning to the end when known before reading, else 0.
    virtual uint64_t size() { return 0; }
    // A second source over the same bytes, independent of this one and placed at `offset`, so that parts can
    // be counted at the same time; null when there is none.
    virtual std::unique_ptr<Reader> openAt(uint64_t offset)
    {
        (void)offset;
        return nullptr;
    }
};

struct IncrementalHashInfo
{
    uint32_t hash;
    uint32_t len;
};

// Reads go through a block that stays in the CPU's cache while it is counted or compacted; a source that fits
// in one is read only once.
constexpr size_t g_readBlock = 256 * 1024;

// From this size on, a source that knows its size and opens second sources is counted in parts on several
// threads, and read once more to mix.
constexpr uint64_t g_parallelCountFrom = 16 * 1024 * 1024;

// blockSize is the largest single read.
uint32_t hash(Reader* reader, unsigned long long blockSize, const std::function<bool(char)>& skip);
// The same over bytes already in memory.
uint32_t hash(const char* data, size_t size, const std::function<bool(char)>& skip);

// The bytes the platform leaves out of its fingerprint: tab, line feed, carriage return and space.
bool isFingerprintWhitespace(char c);

// One step for callers that feed the stream themselves: a 4-byte block while `len` is 4 or more, else the
// tail and the final mix.
void FourBytes_MurmurHash2(const unsigned char* bytes, IncrementalHashInfo& info);

}  // namespace Murmur2
