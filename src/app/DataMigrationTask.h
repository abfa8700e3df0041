#pragma once

#include <functional>

#include "filesystem/FileCopy.h"
#include "tasks/PoolWork.h"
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

    // The status shown while copying one file, shortened for long relative names.
    static QString copyingStatus(const QString& relativeName);

protected:
    void executeTask() override;

private:
    void dryRunFinished(const PoolOutcome<bool>& outcome);
    void copyFinished(const PoolOutcome<bool>& outcome);
    bool copyFiles(qint64 toCopy, PoolReporter& report);

    std::function<bool(const QString&)> m_matcher;
    // Used by one run on the pool at a time; read here only between runs.
    FS::copy m_copy;
    PoolWork m_work{this};
};
