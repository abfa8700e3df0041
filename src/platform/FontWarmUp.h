#pragma once

namespace Platform {
// Reads the system's font configuration on the thread pool while start-up goes on; that reading is a good part
// of an idle start. The first font look-up would do it anyway, on the GUI thread.
void startFontWarmUp();
// Waits for the reading; call before the first font look-up. Returns at once when none was started.
void waitForFontWarmUp();
}  // namespace Platform
