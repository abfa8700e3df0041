#pragma once

class QThreadPool;

namespace Platform {
// The threads the launcher's own work runs on: disk work, hashing, parsing, decoding. Qt's global pool is left
// to Qt: its painter splits large fills and smooth scales across that pool and waits for the parts on the
// painting thread, so a window sharing it with queued disk work would wait behind all of that work.
QThreadPool* workPool();
}  // namespace Platform
