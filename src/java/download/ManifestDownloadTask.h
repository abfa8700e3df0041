#pragma once

#include "java/download/RuntimeDownloadTask.h"
#include "java/download/RuntimeManifest.h"

namespace Java {
// Fetches a runtime's file list, then every file of it; folders come first, links only after all files.
class ManifestDownloadTask : public RuntimeDownloadTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManifestDownloadTask)
public:
    using RuntimeDownloadTask::RuntimeDownloadTask;
    ~ManifestDownloadTask() override = default;

protected:
    void startDownload() override;

private:
    // Reads the file list and makes its folders on the runtimes' queue.
    void layOut(const QByteArray& data);
    void downloadFiles();
    // Modes and links on the runtimes' queue, then the move into place.
    void finishFiles();

    RuntimeManifest m_manifest;
};
}  // namespace Java
