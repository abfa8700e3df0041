#pragma once

// Reads the system's font configuration on the thread pool while start-up goes on. The first font look-up
// would do it anyway, on the GUI thread.
namespace FontWarmUp {
// Starts it once; later calls find it started.
void start();
// Call before the first font look-up. Returns at once when nothing was started.
void wait();
}  // namespace FontWarmUp
