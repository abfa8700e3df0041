#include "StartupMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstdint>

namespace Platform {
HeapReserve reserveHugePageHeap()
{
#if defined(__GLIBC__)
    constexpr std::size_t reserve = std::size_t(48) << 20;
    // Setting any heap option stops glibc from raising these two as large blocks come and go, so they are set
    // to the ceiling that rule moves toward: large buffers keep coming from the heap, and its top is given back
    // once it holds more than 64 MiB. The reserve stays below that, so it is not given back at once.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);

    char* const before = static_cast<char*>(sbrk(0));
    // One block larger than the free top of the heap makes the heap grow, by the block and the top padding.
    const std::size_t topFree = mallinfo2().keepcost;
    const std::size_t block = topFree + 4096;
    if (before == reinterpret_cast<char*>(-1) || block >= (std::size_t(32) << 20))
        return {};
    mallopt(M_TOP_PAD, int(reserve));
    void* grown = malloc(block);
    mallopt(M_TOP_PAD, 128 * 1024);
    free(grown);
    char* const after = static_cast<char*>(sbrk(0));

    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    char* const start = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(before) + page - 1) & ~(page - 1));
    if (!grown || after <= start)
        return {};
    const std::size_t size = std::size_t(after - start);
    // Without transparent huge pages in the kernel this fails and the heap simply stays as it is.
    if (madvise(start, size, MADV_HUGEPAGE) != 0)
        return {};
    return {start, size};
#else
    return {};
#endif
}
}  // namespace Platform
