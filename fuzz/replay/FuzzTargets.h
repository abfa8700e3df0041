#pragma once

#include <cstddef>
#include <cstdint>

namespace Fuzz {

using Entry = int (*)(const uint8_t* data, size_t size);

struct Target
{
    const char* name;
    Entry entry;
};

// Every target under fuzz/, named as its seed folder under fuzz/corpus/.
extern const Target targets[];
extern const size_t targetCount;

}  // namespace Fuzz
