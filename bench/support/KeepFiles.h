#pragma once

#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>
#include <atomic>
#include <thread>
#include <vector>

#include "filesystem/FileIO.h"
#include "platform/FileFacts.h"

// How a plain loop keeps what it wrote: a sync of the whole file system, which also writes whatever other
// programs left unwritten, or a sync of each of its own files.
enum class KeepBy {
    FileSystem,
    EachFile,
};

// The launcher's rule for syncing files one by one: the writing of every file started at once, then one
// fdatasync each, four side by side. False when a file could not be synced.
inline bool syncEachFile(const QStringList& paths)
{
    constexpr int syncers = 4;
    for (const QString& path : paths) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            Platform::startWritingData(file.handle());
    }
    std::atomic<qsizetype> next = 0;
    std::atomic<bool> synced = true;
    std::vector<std::thread> running;
    for (int i = 0; i < syncers; ++i)
        running.emplace_back([&] {
            for (qsizetype at = next++; at < paths.size(); at = next++) {
                QFile file(paths.at(at));
                if (!file.open(QIODevice::ReadOnly) || !Platform::syncFileData(file.handle()))
                    synced = false;
            }
        });
    for (std::thread& thread : running)
        thread.join();
    return synced;
}

// Every file under `folder`, hidden ones too.
inline QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

// What `folder` holds put on disk the way `by` says.
inline bool keepFolder(const QString& folder, KeepBy by)
{
    return by == KeepBy::FileSystem ? FS::syncFileSystemOf(folder) : syncEachFile(filesUnder(folder));
}
