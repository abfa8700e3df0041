#pragma once

#include <cstddef>

// A block for reading files, kept by each thread that reads with it. A fresh block per file grows and shrinks
// the heap and faults its pages in again, and each of those takes the lock on the process's memory map that the
// GUI thread's own faults wait for while many files are read on the pool. Not for a read that may call itself.
namespace ThreadReadBlock {
constexpr std::size_t g_size = std::size_t(1) << 20;
char* get();
}  // namespace ThreadReadBlock
