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

QList<bool> changedOnDisk(const QList<FileFacts>& files)
{
    QList<bool> changed;
    changed.reserve(files.size());
    for (const FileFacts& file : files)
        changed.append(file.changedOnDisk());
    return changed;
}
