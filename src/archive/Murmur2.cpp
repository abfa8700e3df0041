#include "Murmur2.h"

#include <QThreadPool>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "archive/Murmur2Kernels.h"
#include "filesystem/ThreadReadBlock.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"

namespace Murmur2 {
namespace {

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

// Beyond four parts the reads from the page cache, not the counting, set the pace.
constexpr unsigned g_countParts = 4;

// Counts the kept bytes among the next `length` bytes of the source; false when they could not all be read.
bool countKeptPart(Reader& source, const ByteFilter& filter, uint64_t length, uint64_t& kept)
{
    char* const block = ThreadReadBlock::get();
    for (uint64_t done = 0; done < length;) {
        const int read = source.read(block, int(std::min<uint64_t>(g_readBlock, length - done)));
        if (read <= 0)
            return false;
        kept += filter.countKept(reinterpret_cast<const unsigned char*>(block), size_t(read));
        done += uint64_t(read);
    }
    return true;
}

// The kept count of a large source, its parts counted side by side on the pool; nothing when the source is
// small, does not know its size or cannot give a second source for every part.
std::optional<uint32_t> countKeptInParts(Reader* reader, const ByteFilter& filter)
{
    const uint64_t size = reader->size();
    const unsigned parts = std::min(std::max(std::thread::hardware_concurrency(), 1u), g_countParts);
    if (size < g_parallelCountFrom || parts < 2)
        return std::nullopt;
    const uint64_t step = (size / parts + g_readBlock - 1) / g_readBlock * g_readBlock;
    std::vector<std::unique_ptr<Reader>> sources;
    for (uint64_t start = 0; start < size; start += step) {
        sources.push_back(reader->openAt(start));
        if (!sources.back())
            return std::nullopt;
    }
    std::vector<uint64_t> kept(sources.size(), 0);
    std::vector<char> complete(sources.size(), 0);
    runInParts(Platform::workPool(), qsizetype(sources.size()), [&](qsizetype part) {
        const uint64_t start = uint64_t(part) * step;
        complete[size_t(part)] =
            countKeptPart(*sources[size_t(part)], filter, std::min(step, size - start), kept[size_t(part)]);
        sources[size_t(part)]->close();
    });
    uint64_t total = 0;
    for (size_t part = 0; part < sources.size(); ++part) {
        if (!complete[part])
            return std::nullopt;
        total += kept[part];
    }
    return uint32_t(total);
}

constexpr size_t g_aheadBlocks = 4;

// The blocks read ahead of the mixing, shared with the pool's reader: a reader that begins late finds the
// mixing over and touches nothing of the caller's.
struct ReadAhead
{
    struct Block
    {
        std::unique_ptr<unsigned char[]> data = std::make_unique_for_overwrite<unsigned char[]>(g_readBlock);
        size_t length = 0;
        bool last = false;
    };

    ReadAhead(Reader* source, size_t size) : reader(source), readSize(size) {}

    Reader* const reader;
    const size_t readSize;
    Block blocks[g_aheadBlocks];
    std::mutex mutex;
    std::condition_variable changed;
    size_t filled = 0;
    size_t mixed = 0;
    // One read at a time, by the pool's reader or by the mixing.
    bool reading = false;
    bool ended = false;
    bool stop = false;

    // With the lock held, no read going and a free block: reads the next block with the lock let go.
    void readNext(std::unique_lock<std::mutex>& lock)
    {
        reading = true;
        Block& block = blocks[filled % g_aheadBlocks];
        lock.unlock();
        bool last = false;
        block.length = readBlock(reader, block.data.get(), g_readBlock, readSize, last);
        block.last = last;
        lock.lock();
        reading = false;
        ended = last;
        ++filled;
        changed.notify_all();
    }

    void readAhead()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stop || ended || (!reading && filled - mixed < g_aheadBlocks); });
            if (stop || ended)
                return;
            readNext(lock);
        }
    }
};

// Mixes the whole source while a pool thread reads the blocks ahead, so the chain does not wait for the
// copies out of the page cache. The chain loads its words well ahead of the multiplies that use them, so
// blocks that come from another core's cache cost it nothing. When the next block is not read and no read is
// going (the pool has not begun the reader yet) the mixing reads it itself: a busy pool costs the read-ahead,
// never a wait.
uint32_t mixReadingAhead(Reader* reader, size_t readSize, const ByteFilter& filter, Mixer& mixer, unsigned char* slab)
{
    const auto ahead = std::make_shared<ReadAhead>(reader, readSize);
    {
        // Handed over under the lock the reader takes first: it then sees the source as this thread left it.
        const std::lock_guard lock(ahead->mutex);
        PoolHandOff::startDetached(Platform::workPool(), [ahead] { ahead->readAhead(); });
    }
    for (bool last = false; !last;) {
        std::unique_lock lock(ahead->mutex);
        while (ahead->filled == ahead->mixed) {
            if (ahead->reading)
                ahead->changed.wait(lock);
            else
                ahead->readNext(lock);
        }
        const ReadAhead::Block& block = ahead->blocks[ahead->mixed % g_aheadBlocks];
        lock.unlock();
        mixer.addKept(filter, block.data.get(), block.length, slab);
        last = block.last;
        lock.lock();
        ++ahead->mixed;
        ahead->changed.notify_all();
    }
    // The source is the caller's: no read may still be going when it gets it back.
    std::unique_lock lock(ahead->mutex);
    ahead->stop = true;
    ahead->changed.notify_all();
    ahead->changed.wait(lock, [&] { return !ahead->reading; });
    return mixer.finish();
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
    // The thread's block is free here: the counting in parts below may use it on this thread, and is over before
    // the block is read into.
    static_assert(g_readBlock <= ThreadReadBlock::g_size);
    auto* const buffer = reinterpret_cast<unsigned char*>(ThreadReadBlock::get());
    const auto slab = std::make_unique_for_overwrite<unsigned char[]>(g_filterScratch);

    if (const std::optional<uint32_t> counted = countKeptInParts(reader, filter)) {
        Mixer mixer(*counted);
        return mixReadingAhead(reader, readSize, filter, mixer, slab.get());
    }

    uint32_t count = 0;
    size_t blocks = 0;
    size_t firstLength = 0;
    for (bool ended = false; !ended;) {
        const size_t length = readBlock(reader, buffer, g_readBlock, readSize, ended);
        if (length == 0)
            break;
        count += uint32_t(filter.countKept(buffer, length));
        if (++blocks == 1)
            firstLength = length;
    }

    Mixer mixer(count);
    // A source that fits in one block is still in the buffer.
    if (blocks <= 1) {
        mixer.addKept(filter, buffer, firstLength, slab.get());
        return mixer.finish();
    }
    reader->goToBeginning();
    for (bool ended = false; !ended;)
        mixer.addKept(filter, buffer, readBlock(reader, buffer, g_readBlock, readSize, ended), slab.get());
    return mixer.finish();
}

uint32_t hash(const char* data, size_t size, const std::function<bool(char)>& skip)
{
    const ByteFilter filter(skip);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const auto slab = std::make_unique_for_overwrite<unsigned char[]>(g_filterScratch);
    Mixer mixer(uint32_t(filter.countKept(bytes, size)));
    mixer.addKept(filter, bytes, size, slab.get());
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
