#pragma once

namespace Platform {
// Returns once the kernel has finished removing the folder watches this process dropped before the call. A
// watch descriptor that is closed while such a removal is pending waits for it, tens of milliseconds on a
// busy machine; one closed after this returned does not. Blocks: never call it on the GUI thread.
void waitForDroppedWatches();
}  // namespace Platform
