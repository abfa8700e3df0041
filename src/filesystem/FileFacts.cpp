#include "FileFacts.h"

#include <QFileInfo>

#include "util/MainThreadCheck.h"

bool FileFacts::changedOnDisk() const
{
    if (!modified.isValid())
        return false;
    MainThreadCheck::warnIfMain("checking a file for changes");
    const QFileInfo now(path);
    if (!now.exists() || now.lastModified() != modified)
        return true;
    // A rewrite within the clock's resolution still shows in the size.
    return !now.isDir() && now.size() != size;
}

QList<bool> changedOnDisk(const QList<FileFacts>& files, const std::stop_token& stop)
{
    QList<bool> changed;
    changed.reserve(files.size());
    for (const FileFacts& file : files) {
        // Stopped: the rest is not asked, and whoever stopped it drops the answer.
        if (stop.stop_requested())
            break;
        changed.append(file.changedOnDisk());
    }
    return changed;
}
