#pragma once

class QObject;

namespace ImageFormatWarmUp {
// Loads Qt's image format plugins on the thread pool while start-up goes on. The first image read that no
// plugin claims by name (a tool bar's built-in icon, for one) makes Qt load and ask every plugin, which on the
// GUI thread is a good part of building the first window. `owner` outlives the run (it waits for the pool).
void start(QObject* owner);
}  // namespace ImageFormatWarmUp
