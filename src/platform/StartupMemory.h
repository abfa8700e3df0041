#pragma once

#include <cstddef>

namespace Platform {
struct HeapReserve
{
    char* start = nullptr;
    std::size_t size = 0;
};

// Grows the main heap once by a reserve that the kernel may back with 2 MiB pages, so that a start-up which
// builds a long instance list takes one page fault per 2 MiB instead of one per 4 KiB; where page faults are
// dear (virtual machines) that is a good part of the start. Returns the reserve, empty where there is none.
// Call first thing in main(), before other threads allocate.
HeapReserve reserveHugePageHeap();
}  // namespace Platform
