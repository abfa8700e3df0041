/*
 * Runs an archive extraction on the work pool and reports its end as the task's. executeTask()
 * copies the settings into the pool job, extractZip() counts the files for the progress and leaves
 * the walk itself to extractEntries(), and the closing callback turns the ZipResult into success
 * or failure. A stop request reaches the walk as the cancelled hook, which reads the job's stop
 * token.
 */
#include "ExtractZipTask.h"

#include <QDebug>
#include <QScopeGuard>

#include "archive/ArchiveLogging.h"
#include "archive/ArchiveReader.h"
#include "archive/ArchiveWriter.h"
#include "archive/OvxZip.h"
#include "archive/ZipDirectory.h"
#include "filesystem/FileOperations.h"

namespace OvxZip {
namespace {
// The reason of a failed run, or what the run wrote.
struct ZipResult
{
    // Unset means success; a text that is set, even an empty one, counts as a failure.
    std::optional<QString> error;
    QStringList written;
};

// On the pool, with copies of everything it reads.
ZipResult extractZip(const QString& input,
                     const QString& target,
                     const QString& subdirectory,
                     bool refuseLinks,
                     const std::function<void(const QString&)>& unpackingHook,
                     const std::stop_token& stop,
                     PoolReporter& report)
{
    qCDebug(archiveLogC) << "Extracting subdir" << subdirectory << "from" << input << "to" << target;

    ArchiveReader archive(input);
    // A zip says how many files it holds at its end; other archives take a walk over their entries.
    std::optional<qsizetype> files = countZipFiles(input);
    if (!files && archive.collectFiles(true))
        files = archive.getFiles().size();
    // Neither way gave a count, so the run fails before anything is written.
    if (!files)
        return {ExtractZipTask::tr("Failed to enumerate files in archive"), {}};
    report.setStatus("Extracting files...");
    report.setProgress(0, *files);
    // Archives without regular files are still walked: a link or device in them must fail the extraction.
    ExtractionHooks hooks;
    // The hooks refer to this call's parameters, so none of them may be kept beyond it.
    hooks.refuseLinks = refuseLinks;
    hooks.cancelled = [&stop] { return stop.stop_requested(); };
    hooks.entryRead = [&report] { report.advanceProgress(); };
    hooks.unpacking = [&report, &unpackingHook](const QString& relativeName) {
        report.setStatus("Unpacking: " + relativeName);
        if (unpackingHook)
            unpackingHook(relativeName);
    };
    const ExtractionOutcome outcome = extractEntries(archive, subdirectory, target, hooks);
    if (!outcome.error.isEmpty())
        return {outcome.error, {}};
    // Only a warning: a walk that met no regular file still succeeds.
    if (outcome.regularFiles == 0)
        report.logWarning(ExtractZipTask::tr("Extracting empty archives seems odd..."));
    return {std::nullopt, outcome.written};
}
}  // namespace

ExtractZipTask::ExtractZipTask(QString input, QDir outputDir, QString subdirectory)
    : Task(true), m_input(std::move(input)), m_outputDir(std::move(outputDir)), m_subdirectory(std::move(subdirectory))
{}

void ExtractZipTask::executeTask()
{
    // The hold is taken while the job is being built, before it can run, so a removal asked of the
    // queue right afterwards already finds it.
    m_work.start(
        [input = m_input, target = m_outputDir.absolutePath(), subdirectory = m_subdirectory,
         refuseLinks = m_refuseLinks, unpackingHook = m_unpackingHook,
         held = m_writesQueue ? m_writesQueue->hold() : SerialPoolQueue::Hold()](std::stop_token stop,
                                                                                 PoolReporter& report) mutable {
            // Lets go on every way out of the job, an exception included, and only after
            // extractZip() is done with the folder.
            const auto writing = qScopeGuard([&held] { held.letGo(); });
            return extractZip(input, target, subdirectory, refuseLinks, unpackingHook, stop, report);
        },
        [this](PoolOutcome<ZipResult> outcome) {
            // Asked before the value is read, because a default ZipResult has no error and would
            // pass for a success.
            if (m_work.endStoppedOrThrown(outcome))
                return;
            if (outcome.value.error) {
                emitFailed(*outcome.value.error);
                return;
            }
            // Stored before the signal, so that whoever handles it can already read written().
            m_written = outcome.value.written;
            emitSucceeded();
        });
}

bool ExtractZipTask::abort()
{
    return m_work.requestStop();
}

}  // namespace OvxZip
