#include "ExtractZipTask.h"

#include <QDebug>

#include "archive/ArchiveLogging.h"
#include "archive/ArchiveWriter.h"
#include "archive/OvxZip.h"
#include "filesystem/FileOperations.h"

namespace OvxZip {

ExtractZipTask::ExtractZipTask(QString input, QDir outputDir, QString subdirectory)
    : Task(true), m_input(std::move(input)), m_outputDir(std::move(outputDir)), m_subdirectory(std::move(subdirectory))
{}

void ExtractZipTask::executeTask()
{
    m_work.start([this](std::stop_token stop, PoolReporter& report) { return extractZip(stop, report); },
                 [this](PoolOutcome<ZipResult> outcome) {
                     if (m_work.endStoppedOrThrown(outcome))
                         return;
                     if (outcome.value)
                         emitFailed(*outcome.value);
                     else
                         emitSucceeded();
                 });
}

ExtractZipTask::ZipResult ExtractZipTask::extractZip(const std::stop_token& stop, PoolReporter& report)
{
    const QString target = m_outputDir.absolutePath();
    qCDebug(archiveLogC) << "Extracting subdir" << m_subdirectory << "from" << m_input.getZipName() << "to" << target;

    if (!m_input.collectFiles(true))
        return tr("Failed to enumerate files in archive");
    report.setStatus("Extracting files...");
    report.setProgress(0, m_input.getFiles().size());
    // Archives without regular files are still walked: a link or device in them must fail the extraction.
    ExtractionHooks hooks;
    hooks.cancelled = [&stop] { return stop.stop_requested(); };
    hooks.entryRead = [&report] { report.advanceProgress(); };
    hooks.unpacking = [&report](const QString& relativeName) { report.setStatus("Unpacking: " + relativeName); };
    const ExtractionOutcome outcome = extractEntries(m_input, m_subdirectory, target, hooks);
    if (!outcome.error.isEmpty())
        return outcome.error;
    if (m_input.getFiles().isEmpty())
        report.logWarning(tr("Extracting empty archives seems odd..."));
    return std::nullopt;
}

bool ExtractZipTask::abort()
{
    return m_work.requestStop();
}

}  // namespace OvxZip
