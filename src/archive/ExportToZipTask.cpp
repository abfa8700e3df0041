#include "ExportToZipTask.h"

#include <QThreadPool>
#include <QtConcurrent>

#include "filesystem/FileOperations.h"

namespace OvxZip {

ExportToZipTask::ExportToZipTask(QString outputPath,
                                 QDir dir,
                                 QList<QFileInfo> files,
                                 QString destinationPrefix,
                                 bool followSymlinks)
    : Task(true)
    , m_outputPath(outputPath)
    , m_output(std::move(outputPath))
    , m_dir(std::move(dir))
    , m_files(std::move(files))
    , m_destinationPrefix(std::move(destinationPrefix))
    , m_followSymlinks(followSymlinks)
{
    setAbortable(true);
    connect(&m_buildWatcher, &QFutureWatcher<ZipResult>::finished, this, &ExportToZipTask::finish);
}

ExportToZipTask::ExportToZipTask(QString outputPath,
                                 const QString& dir,
                                 QList<QFileInfo> files,
                                 QString destinationPrefix,
                                 bool followSymlinks)
    : ExportToZipTask(std::move(outputPath), QDir(dir), std::move(files), std::move(destinationPrefix), followSymlinks)
{}

ExportToZipTask::~ExportToZipTask()
{
    // The run holds a plain reference to this task.
    m_buildWatcher.disconnect();
    m_build.waitForFinished();
}

void ExportToZipTask::executeTask()
{
    setStatus("Adding files...");
    setProgress(0, m_files.length());
    m_build = QtConcurrent::run(QThreadPool::globalInstance(),
                                [this](QPromise<ZipResult>& promise) { promise.addResult(exportZip(promise)); });
    m_buildWatcher.setFuture(m_build);
}

ExportToZipTask::ZipResult ExportToZipTask::exportZip(QPromise<ZipResult>& promise)
{
    if (!m_dir.exists())
        return tr("Folder doesn't exist");
    if (!m_output.open())
        return tr("Could not create file");

    for (auto it = m_extraFiles.cbegin(); it != m_extraFiles.cend(); ++it) {
        if (promise.isCanceled())
            return std::nullopt;
        if (!m_output.addFile(it.key(), it.value()))
            return tr("Could not add:") + it.key();
    }

    for (const QFileInfo& file : m_files) {
        if (promise.isCanceled())
            return std::nullopt;
        QString absolute = file.absoluteFilePath();
        const QString relative = m_dir.relativeFilePath(absolute);
        setStatus("Compressing: " + relative);
        setProgress(m_progress + 1, m_progressTotal);
        if (m_followSymlinks)
            absolute = file.isSymLink() ? file.symLinkTarget() : file.canonicalFilePath();
        if (m_excludeFiles.contains(relative))
            continue;
        if (!m_output.addFile(absolute, m_destinationPrefix + relative))
            return tr("Could not read and compress %1").arg(relative);
    }

    if (!m_output.close())
        return tr("A zip error occurred");
    return std::nullopt;
}

void ExportToZipTask::finish()
{
    if (m_build.isCanceled()) {
        // Release the half-written file before deleting it.
        m_output.close();
        FS::deletePath(m_outputPath);
        emitAborted();
        return;
    }
    const ZipResult result = m_build.result();
    if (result) {
        m_output.close();
        FS::deletePath(m_outputPath);
        emitFailed(*result);
        return;
    }
    emitSucceeded();
}

bool ExportToZipTask::abort()
{
    if (m_build.isRunning()) {
        m_build.cancel();
        return true;
    }
    return false;
}

}  // namespace OvxZip
