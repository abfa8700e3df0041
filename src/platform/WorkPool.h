#pragma once

class QThreadPool;

namespace Platform {
// The threads the launcher's own work runs on: disk work, hashing, parsing, decoding. Qt's global pool is left
// to Qt: its painter splits large fills and smooth scales across that pool and waits for the parts on the
// painting thread, so a window sharing it with queued disk work would wait behind all of that work.
QThreadPool* workPool();

// Once the window is up, work threads run nicer than the main thread: with work on every core, the GUI thread and
// the painter's helpers it waits on would otherwise get a core only for their share of each slice, and a frame
// would wait for the work. The start-up's own work, which the first window waits for, keeps the process's
// niceness. Every run on the work pool calls lowerThisWorkThread() first; it sets a work thread once lowering
// began and leaves any other thread as it is. A process a work thread starts inherits the niceness, so programs
// are started on programStartPool().
void lowerWorkFromNowOn();
void lowerThisWorkThread();
// The same for a thread of the launcher's own that does work the pool's threads would otherwise do.
void lowerThisOwnWorkThread();

// One thread of the process's own niceness, made by the GUI thread, for starting programs off it: a program
// keeps the niceness of the thread that started it, and a player's browser or file manager would otherwise
// run as nicely as the launcher's hashing.
QThreadPool* programStartPool();
}  // namespace Platform
