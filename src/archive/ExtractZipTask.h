#pragma once

#include <QDir>
#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>

#include <optional>

#include "archive/ArchiveReader.h"
#include "tasks/Task.h"

namespace OvxZip {

// Extracts an archive, or the entries below a name prefix, into a folder on the global thread pool.
// Every entry is confined to the folder; a failed or aborted run removes the files it wrote.
class ExtractZipTask : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExtractZipTask)
public:
    ExtractZipTask(QString input, QDir outputDir, QString subdirectory = "");
    ~ExtractZipTask() override;

    using ZipResult = std::optional<QString>;

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    ZipResult extractZip(QPromise<ZipResult>& promise);
    void finish();

    ArchiveReader m_input;
    QDir m_outputDir;
    QString m_subdirectory;

    QFuture<ZipResult> m_zipFuture;
    QFutureWatcher<ZipResult> m_zipWatcher;
};

}  // namespace OvxZip
