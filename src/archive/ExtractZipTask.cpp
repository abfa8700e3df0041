#include "ExtractZipTask.h"

#include <QDebug>
#include <QThreadPool>
#include <QtConcurrent>

#include "archive/ArchiveLogging.h"
#include "archive/ArchiveWriter.h"
#include "archive/OvxZip.h"
#include "filesystem/FileOperations.h"

namespace OvxZip {

ExtractZipTask::ExtractZipTask(QString input, QDir outputDir, QString subdirectory)
    : Task(true), m_input(std::move(input)), m_outputDir(std::move(outputDir)), m_subdirectory(std::move(subdirectory))
{
    connect(&m_zipWatcher, &QFutureWatcher<ZipResult>::finished, this, &ExtractZipTask::finish);
}

ExtractZipTask::~ExtractZipTask()
{
    // The run holds a plain reference to this task.
    m_zipWatcher.disconnect();
    m_zipFuture.waitForFinished();
}

void ExtractZipTask::executeTask()
{
    m_zipFuture = QtConcurrent::run(QThreadPool::globalInstance(),
                                    [this](QPromise<ZipResult>& promise) { promise.addResult(extractZip(promise)); });
    m_zipWatcher.setFuture(m_zipFuture);
}

ExtractZipTask::ZipResult ExtractZipTask::extractZip(QPromise<ZipResult>& promise)
{
    const QString target = m_outputDir.absolutePath();
    qCDebug(archiveDefaultLog) << "Extracting subdir" << m_subdirectory << "from" << m_input.getZipName() << "to"
                               << target;

    if (!m_input.collectFiles(true))
        return tr("Failed to enumerate files in archive");

    setStatus("Extracting files...");
    setProgress(0, m_input.getFiles().size());
    // Archives without regular files are still walked: a link or device in them must fail the extraction.
    ExtractionHooks hooks;
    hooks.cancelled = [&promise] { return promise.isCanceled(); };
    hooks.entryRead = [this] { setProgress(m_progress + 1, m_progressTotal); };
    hooks.unpacking = [this](const QString& relativeName) { setStatus("Unpacking: " + relativeName); };
    const ExtractionOutcome outcome = extractEntries(m_input, m_subdirectory, target, hooks);
    if (!outcome.error.isEmpty())
        return outcome.error;
    if (m_input.getFiles().isEmpty())
        logWarning(tr("Extracting empty archives seems odd..."));
    return std::nullopt;
}

void ExtractZipTask::finish()
{
    if (m_zipFuture.isCanceled()) {
        emitAborted();
        return;
    }
    if (const ZipResult result = m_zipFuture.result())
        emitFailed(*result);
    else
        emitSucceeded();
}

bool ExtractZipTask::abort()
{
    if (m_zipFuture.isRunning()) {
        m_zipFuture.cancel();
        return true;
    }
    return false;
}

}  // namespace OvxZip
