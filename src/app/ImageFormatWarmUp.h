#pragma once

#include <functional>

class QObject;

namespace ImageFormatWarmUp {
// Loads Qt's image format plugins on the thread pool while start-up goes on. The first image read that no
// plugin claims by name (a tool bar's built-in icon, for one) makes Qt load and ask every plugin, which on the
// GUI thread is a good part of building the first window. `owner` outlives the run (it waits for the pool).
// `thenDecode` runs in the same pool run afterwards: pictures the first window paints, decoded ahead without a
// start of pool work of their own on the GUI thread, which can wait there behind the pool's lock.
void start(QObject* owner, std::function<void()> thenDecode = {});
}  // namespace ImageFormatWarmUp
