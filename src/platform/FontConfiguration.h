#pragma once

namespace Platform {
// Reads the system's font configuration, a good part of an idle start; afterwards the font database's own
// reading returns at once. Blocks on the disk.
void loadFontConfiguration();
}  // namespace Platform
