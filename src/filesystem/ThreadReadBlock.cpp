/*
 * A thread's first call allocates its block uninitialized; thread exit frees it.
 */
#include "filesystem/ThreadReadBlock.h"

#include <memory>

namespace ThreadReadBlock {
char* get()
{
    thread_local const std::unique_ptr<char[]> block(new char[g_size]);
    return block.get();
}
}  // namespace ThreadReadBlock
