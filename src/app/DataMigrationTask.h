#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <functional>

#include "filesystem/FileCopy.h"
#include "tasks/Task.h"

// Copies the files of a folder tree that the matcher selects into another folder on the global thread
// pool: a dry run counts them first so the real copy can show progress. Existing files in the target are
// never overwritten, and files that resolve outside the source folder are never copied.
class DataMigrationTask final : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataMigrationTask)
public:
    DataMigrationTask(const QString& sourcePath,
                      const QString& targetPath,
                      std::function<bool(const QString&)> matcher);
    ~DataMigrationTask() override;

    // The status shown while copying one file, shortened for long relative names.
    static QString copyingStatus(const QString& relativeName);

protected:
    void executeTask() override;

protected slots:
    void dryRunFinished();
    void dryRunAborted();
    void copyFinished();
    void copyAborted();

private:
    void watch(void (DataMigrationTask::*finished)(), void (DataMigrationTask::*cancelled)());

    std::function<bool(const QString&)> m_matcher;
    FS::copy m_copy;
    qint64 m_toCopy = 0;
    // Counted on the task's thread from the copy's reports, never read from the worker.
    qint64 m_copied = 0;
    QFuture<bool> m_copyFuture;
    QFutureWatcher<bool> m_copyFutureWatcher;
};
