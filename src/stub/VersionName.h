#pragma once

#include <string_view>

namespace Stub {
// The longest version value that is accepted.
constexpr std::size_t maxVersionLength = 62;

// Three groups of ASCII digits joined by two full stops, nothing else, at most maxVersionLength characters;
// so a value can never name a folder outside "versions".
bool isVersionName(std::string_view value);
}  // namespace Stub
