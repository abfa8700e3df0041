#pragma once

#include <QDir>
#include <QStringList>

#include <functional>
#include <optional>

#include "tasks/PoolWork.h"
#include "tasks/SerialPoolQueue.h"
#include "tasks/Task.h"

namespace OvxZip {

// Extracts an archive, or the entries below a name prefix, into a folder on the work pool.
// Every entry is confined to the folder; a failed or aborted run removes the files it wrote.
class ExtractZipTask : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExtractZipTask)
public:
    ExtractZipTask(QString input, QDir outputDir, QString subdirectory = "");

    // Packs need no links: with this set, a link entry fails the extraction like an entry leaving the folder.
    void setRefuseLinks(bool refuse) { m_refuseLinks = refuse; }
    // The queue of the folder the run writes into (a staging folder): a removal asked there after the start
    // waits until the run has ended, also when the task went before it.
    void setWritesQueue(SerialPoolQueue queue) { m_writesQueue = std::move(queue); }
    // Runs on the pool before each entry is written, for a caller that follows the entries one by one.
    void setUnpackingHook(std::function<void(const QString& relativeName)> hook) { m_unpackingHook = std::move(hook); }
    // What a successful run wrote: files by their paths, folders with a trailing separator.
    QStringList written() const { return m_written; }

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    QString m_input;
    QDir m_outputDir;
    QString m_subdirectory;
    bool m_refuseLinks = false;
    QStringList m_written;
    std::optional<SerialPoolQueue> m_writesQueue;
    std::function<void(const QString&)> m_unpackingHook;
    PoolWork m_work{this};
};

}  // namespace OvxZip
