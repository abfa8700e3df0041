#pragma once

namespace Platform {
// Sets a new file's data on its way to the disk from a thread of its own, so that a writer of many files never waits
// for a busy disk to take the hint. The descriptor stays the caller's: a second one is kept until the data is sent.
// Only a hint: a file handed over while enough others still wait is left to the sync that must follow anyway.
void startWritingDataSoon(int descriptor);
}  // namespace Platform
