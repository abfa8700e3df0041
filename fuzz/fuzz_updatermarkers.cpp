// What an updater leaves in the data folder: its lock file and its log, read at start-up. The first half of
// the input is the lock file, the rest the log. Whatever they hold, a lock is reported, and of the log no more
// than its bound is kept.
#include <QDir>

#include "FuzzSupport.h"
#include "app/UpdaterMarkers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString work = Fuzz::freshScratchFolder();
    const QByteArray input = Fuzz::bytes(data, size);
    const qsizetype half = input.size() / 2;
    if (!QDir(work).mkpath("logs") || !Fuzz::writeInput(UpdaterMarkers::lockPath(work), input.left(half)) ||
        !Fuzz::writeInput(UpdaterMarkers::logPath(work), input.mid(half)))
        return 0;
    const UpdaterMarkerFindings found = UpdaterMarkers::find(work);
    FUZZ_CHECK(found.lock.has_value(), QString::fromUtf8(input.left(half)));
    FUZZ_CHECK(found.logText.toUtf8().size() <= UpdaterMarkers::maxLogText * 3, QString::number(input.size()));
    return 0;
}
