#pragma once

#include "java/download/RuntimeDownloadTask.h"

namespace Java {
// Fetches a runtime archive (zip or tar.gz) into the "java" download cache and unpacks it into the target,
// dropping the top folder when every entry lies below one.
class ArchiveDownloadTask : public RuntimeDownloadTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ArchiveDownloadTask)
public:
    using RuntimeDownloadTask::RuntimeDownloadTask;
    ~ArchiveDownloadTask() override = default;

protected:
    void startDownload() override;

private:
    // Lists the fetched archive on the runtimes' queue, then unpacks it.
    void extract(const QString& archivePath);
    void putOnDisk();
};

// The folder every entry of an archive lies in, with a trailing "/", or empty when they do not share one.
QString sharedTopFolder(const QStringList& entryNames, const QStringList& fileNames);
}  // namespace Java
