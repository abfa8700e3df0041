#pragma once

#include <QDir>
#include <QList>
#include <atomic>
#include <memory>
#include <utility>

#include "filesystem/FileFacts.h"
#include "modplatform/ModIndex.h"
#include "modplatform/packwiz/Packwiz.h"
#include "tasks/SerialPoolQueue.h"
#include "tasks/Task.h"

// Writes the metadata files of a run of project versions into an index folder on the folder's queue of disk
// changes, then reads each back, so a large folder never holds the event loop and a removal the folder asks for
// meanwhile keeps its place in line.
class PackwizWriteTask final : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PackwizWriteTask)
public:
    using Record = std::pair<ModPlatform::IndexedPack, ModPlatform::IndexedVersion>;
    // A file a record may be written for: what it was when it was hashed, and the file name the record gives it.
    struct Source
    {
        FileFacts facts;
        QString fileName;
    };

    // Each record is written in the update section of its platform among `platforms`, for the first of its
    // `sources` (one list per record) whose file has not changed since it was hashed, under that one's file name;
    // for none when each has. A change while its record is written is told by sourcesChanged().
    PackwizWriteTask(QDir index,
                     QList<Record> records,
                     ModPlatform::PlatformRegistry platforms,
                     SerialPoolQueue diskChanges,
                     QList<QList<Source>> sources);

    // After success: per record, in order, the metadata as its file reads back; an invalid one where the record
    // was refused or its file did not read back.
    const QList<Packwiz::V1::Mod>& written() const { return m_written; }
    // After success: per record, in order, the place among its sources of the one it was written for; -1 for none.
    const QList<qsizetype>& chosenSources() const { return m_chosen; }
    // After success: per record, in order, whether each of its sources changed before the write, or the chosen
    // one while it was written.
    const QList<bool>& sourcesChanged() const { return m_sourcesChanged; }

    // A run already on its way writes no more records; the task ends once it has stopped.
    bool canAbort() const override { return true; }

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    QDir m_index;
    QList<Record> m_records;
    ModPlatform::PlatformRegistry m_platforms;
    QList<Packwiz::V1::Mod> m_written;
    QList<QList<Source>> m_sources;
    QList<qsizetype> m_chosen;
    QList<bool> m_sourcesChanged;
    SerialPoolQueue m_diskChanges;
    // Read on the pool.
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
};
