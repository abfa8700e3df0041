#pragma once

class QCoreApplication;

namespace Platform {
// From the first SIGTERM, SIGINT or SIGHUP on, the application's event loop is asked to end, so the process
// ends as on any quit: the settings, indexes and accounts it is still writing land. A second one ends the
// process at once, for a quit that hangs. A signal the parent left ignored stays ignored. Once, on the GUI
// thread.
void quitOnTerminationSignals(QCoreApplication& app);
// Whether such a signal came: a start-up that has not entered the event loop yet asks before it does.
bool terminationRequested();
}  // namespace Platform
