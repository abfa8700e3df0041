#pragma once

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <functional>
#include <optional>

#include "tasks/PoolWork.h"
#include "tasks/Task.h"

namespace OvxZip {

// Writes files below a base folder (under their relative paths, behind an optional prefix) and extra
// in-memory entries into a new zip, on the work pool.
class ExportToZipTask : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExportToZipTask)
public:
    ExportToZipTask(QString outputPath,
                    QDir dir,
                    QList<QFileInfo> files,
                    QString destinationPrefix = "",
                    bool followSymlinks = false);
    ExportToZipTask(QString outputPath,
                    const QString& dir,
                    QList<QFileInfo> files,
                    QString destinationPrefix = "",
                    bool followSymlinks = false);

    // Both are set before the task starts; the run reads them without locking.
    void setExcludeFiles(QStringList excludeFiles) { m_excludeFiles = std::move(excludeFiles); }
    void addExtraFile(const QString& fileName, const QByteArray& data) { m_extraFiles.insert(fileName, data); }
    // Set before the task starts: on the pool, before the archive is made, `gather` answers the files to add
    // after those given, or nothing, and the task fails with `failure`. It takes copies of what it needs.
    using Gather = std::function<std::optional<QStringList>()>;
    void setGatherFiles(Gather gather, QString failure)
    {
        m_gather = std::move(gather);
        m_gatherFailure = std::move(failure);
    }

public Q_SLOTS:
    // Taken up to the archive's commit; once that has begun the task ends as the commit did.
    bool abort() override;

protected:
    void executeTask() override;

private:
    QString m_outputPath;
    QDir m_dir;
    QList<QFileInfo> m_files;
    QString m_destinationPrefix;
    bool m_followSymlinks;
    QStringList m_excludeFiles;
    QHash<QString, QByteArray> m_extraFiles;
    Gather m_gather;
    QString m_gatherFailure;
    PoolWork m_work{this};
};

}  // namespace OvxZip
