#pragma once

#include <functional>
#include <optional>

#include "filesystem/FileCopy.h"
#include "filesystem/TreeWalker.h"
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
    // Replaces the plain sync of the copied files, so a test can see what reaches the disk before the task
    // succeeds; before start.
    void setCopiedFilesSync(FS::copy::CopiedFilesSync sync) { m_copiedFilesSync = std::move(sync); }

protected:
    void executeTask() override;

private:
    // How many files the copy will take, or nothing when the scan failed.
    using Scan = std::optional<qint64>;
    void dryRunFinished(const PoolOutcome<Scan>& outcome);
    void copyFinished(const PoolOutcome<bool>& outcome);

    QString m_sourcePath;
    QString m_targetPath;
    // The caller's matcher, narrowed to what lies inside the source.
    FS::PathMatcher m_matcher;
    FS::copy::CopiedFilesSync m_copiedFilesSync;
    PoolWork m_work{this};
};
