#pragma once

namespace Platform {
// The calling thread's niceness: 0 as a process starts unless told otherwise, higher for a smaller share of a
// busy CPU.
int thisThreadNiceness();
// Sets the calling thread's niceness to `step` above the process's main thread's, so that a thread the player
// waits on takes a shared core from it first. Absolute, not added: a thread made by a thread set so already
// inherits its niceness. Answers whether it holds; a thread may become nicer, not less nice.
bool setThisThreadNicerThanMain(int step);
}  // namespace Platform
