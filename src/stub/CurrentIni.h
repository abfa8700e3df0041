#pragma once

#include <optional>
#include <string>

namespace Stub {
// The value of `key` in `[section]` of the INI file at `path`; section and key names ignore case, the first
// match wins, surrounding blanks and one pair of matching quotes are removed. None when the file, the
// section or the key is missing.
std::optional<std::string> readIniValue(const std::string& path, const std::string& section, const std::string& key);
}  // namespace Stub
