#include "ExportToZipTask.h"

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
}

ExportToZipTask::ExportToZipTask(QString outputPath,
                                 const QString& dir,
                                 QList<QFileInfo> files,
                                 QString destinationPrefix,
                                 bool followSymlinks)
    : ExportToZipTask(std::move(outputPath), QDir(dir), std::move(files), std::move(destinationPrefix), followSymlinks)
{}

void ExportToZipTask::executeTask()
{
    setStatus("Adding files...");
    setProgress(0, m_files.length());
    m_work.start([this](std::stop_token stop, PoolReporter& report) { return exportZip(stop, report); },
                 [this](const PoolOutcome<ZipResult>& outcome) { finish(outcome); });
}

ExportToZipTask::ZipResult ExportToZipTask::exportZip(const std::stop_token& stop, PoolReporter& report)
{
    if (!m_dir.exists())
        return tr("Folder doesn't exist");
    if (!m_output.open())
        return tr("Could not create file");

    for (auto it = m_extraFiles.cbegin(); it != m_extraFiles.cend(); ++it) {
        if (stop.stop_requested())
            return std::nullopt;
        if (!m_output.addFile(it.key(), it.value()))
            return tr("Could not add:") + it.key();
    }

    for (const QFileInfo& file : m_files) {
        if (stop.stop_requested())
            return std::nullopt;
        QString absolute = file.absoluteFilePath();
        const QString relative = m_dir.relativeFilePath(absolute);
        report.setStatus("Compressing: " + relative);
        report.advanceProgress();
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

void ExportToZipTask::finish(const PoolOutcome<ZipResult>& outcome)
{
    if (outcome.end == PoolEnd::Returned && !outcome.value) {
        emitSucceeded();
        return;
    }
    // Release the half-written file before deleting it.
    m_output.close();
    FS::deletePath(m_outputPath);
    if (!m_work.endStoppedOrThrown(outcome))
        emitFailed(*outcome.value);
}

bool ExportToZipTask::abort()
{
    return m_work.requestStop();
}

}  // namespace OvxZip
