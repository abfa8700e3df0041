#include "ExportToZipTask.h"

#include "archive/ArchiveWriter.h"
#include "filesystem/StagedFile.h"

namespace OvxZip {
namespace {
// What one run writes, copied for the pool.
struct ExportPlan
{
    QString outputPath;
    QString dir;
    QStringList files;
    QString destinationPrefix;
    bool followSymlinks;
    QStringList excludeFiles;
    QHash<QString, QByteArray> extraFiles;
    ExportToZipTask::Gather gather;
    QString gatherFailure;
};

// How a run ended: stopped, or why it failed (empty when it did not).
struct ExportEnd
{
    // The commit began: from then on a stop is no longer taken, and the end is what the commit did.
    bool committed = false;
    QString failure;
};
ExportEnd failedWith(QString failure)
{
    return {false, std::move(failure)};
}

ExportEnd exportZip(ExportPlan& plan, const std::stop_token& stop, PoolReporter& report)
{
    if (plan.gather) {
        const std::optional<QStringList> gathered = plan.gather();
        if (!gathered)
            return failedWith(plan.gatherFailure);
        plan.files += *gathered;
        report.setProgress(0, plan.files.size());
    }
    const QDir dir(plan.dir);
    if (!dir.exists())
        return failedWith(ExportToZipTask::tr("Folder doesn't exist"));
    // Written beside the chosen file and put in its place at the end: a file the player chose to replace stays
    // whole until an export has landed, and a failed or stopped one leaves nothing behind.
    StagedFile staged(plan.outputPath, StagedFile::Sync::BeforeRename);
    if (!staged.open(QIODevice::WriteOnly))
        return failedWith(ExportToZipTask::tr("Could not create file"));
    // Closed when it goes, on every way out, before the staged file is dropped.
    ArchiveWriter output(plan.outputPath);
    if (!output.openOn(staged.handle()))
        return failedWith(ExportToZipTask::tr("Could not create file"));

    for (auto it = plan.extraFiles.cbegin(); it != plan.extraFiles.cend(); ++it) {
        if (stop.stop_requested())
            return {};
        if (!output.addFile(it.key(), it.value()))
            return failedWith(ExportToZipTask::tr("Could not add:") + it.key());
    }

    for (const QString& path : plan.files) {
        if (stop.stop_requested())
            return {};
        const QFileInfo file(path);
        QString absolute = file.absoluteFilePath();
        const QString relative = dir.relativeFilePath(absolute);
        report.setStatus("Compressing: " + relative);
        report.advanceProgress();
        if (plan.followSymlinks)
            absolute = file.isSymLink() ? file.symLinkTarget() : file.canonicalFilePath();
        if (plan.excludeFiles.contains(relative))
            continue;
        if (!output.addFile(absolute, plan.destinationPrefix + relative))
            return failedWith(ExportToZipTask::tr("Could not read and compress %1").arg(relative));
    }

    if (!output.close())
        return failedWith(ExportToZipTask::tr("A zip error occurred"));
    // The last point a stop is taken: once the commit has begun, the archive may be in the player's place.
    if (stop.stop_requested())
        return {};
    return {true, staged.commit() ? QString() : ExportToZipTask::tr("Could not create file")};
}
}  // namespace

ExportToZipTask::ExportToZipTask(QString outputPath,
                                 QDir dir,
                                 QList<QFileInfo> files,
                                 QString destinationPrefix,
                                 bool followSymlinks)
    : Task(true)
    , m_outputPath(std::move(outputPath))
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
    ExportPlan plan{m_outputPath,   m_dir.absolutePath(), {},       m_destinationPrefix, m_followSymlinks,
                    m_excludeFiles, m_extraFiles,         m_gather, m_gatherFailure};
    // Paths, not the file records: those share lazily filled caches with the copies this thread keeps.
    plan.files.reserve(m_files.size());
    for (const QFileInfo& file : std::as_const(m_files))
        plan.files.append(file.absoluteFilePath());
    m_work.start(
        [plan = std::move(plan)](std::stop_token stop, PoolReporter& report) mutable {
            // The archive is staged beside the chosen file and named only at the end: a failed or stopped run
            // leaves the player's file as it was.
            return exportZip(plan, stop, report);
        },
        [this](const PoolOutcome<ExportEnd>& outcome) {
            // A stop asked after the commit began changes nothing: the archive is there, or the commit failed.
            if (outcome.value.committed) {
                if (outcome.value.failure.isEmpty())
                    emitSucceeded();
                else
                    emitFailed(outcome.value.failure);
                return;
            }
            if (!m_work.endStoppedOrThrown(outcome))
                emitFailed(outcome.value.failure);
        });
}

bool ExportToZipTask::abort()
{
    return m_work.requestStop();
}

}  // namespace OvxZip
