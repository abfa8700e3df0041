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
    if (m_input.getFiles().isEmpty()) {
        logWarning(tr("Extracting empty archives seems odd..."));
        return std::nullopt;
    }
    const QString root = prepareExtractionTarget(target);
    if (root.isEmpty())
        return tr("Could not create the folder %1").arg(target);

    const auto diskWriter = ArchiveWriter::createDiskWriter();
    setStatus("Extracting files...");
    setProgress(0, m_input.getFiles().size());
    QStringList extracted;
    ZipResult error;
    const bool walked = m_input.parse([&](ArchiveReader::File* file) {
        if (promise.isCanceled())
            return false;
        setProgress(m_progress + 1, m_progressTotal);
        const QString name = file->filename();
        const auto place = placeEntry(name, m_subdirectory, root, name.endsWith('/') || file->isFolder());
        if (!place) {
            file->skip();
            return true;
        }
        setStatus("Unpacking: " + place->relativeName);
        if (!place->destination) {
            error = tr("Extracting %1 was cancelled, because it was effectively outside of the target path %2")
                        .arg(place->relativeName, target);
            return false;
        }
        if (!file->writeFile(diskWriter.get(), *place->destination, QDir(root), false, m_subdirectory)) {
            error = tr("Failed to extract file %1 to %2").arg(place->relativeName, *place->destination);
            return false;
        }
        extracted.append(*place->destination);
        qCDebug(archiveDefaultLog) << "Extracted file" << place->relativeName << "to" << *place->destination;
        return true;
    });
    if (!walked) {
        FS::removeFiles(extracted);
        return error ? error : tr("Failed to parse file %1").arg(m_input.getZipName());
    }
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
