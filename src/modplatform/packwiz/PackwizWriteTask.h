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

    // Each record is written in the update section of its platform among `platforms`. `sources`, when given,
    // holds per record what its file was when it was hashed: a file changed since is not written for, and one
    // that changes while its record is written is told by sourcesChanged().
    PackwizWriteTask(QDir index,
                     QList<Record> records,
                     ModPlatform::PlatformRegistry platforms,
                     SerialPoolQueue diskChanges,
                     QList<FileFacts> sources = {});

    // After success: per record, in order, the metadata as its file reads back; an invalid one where the record
    // was refused or its file did not read back.
    const QList<Packwiz::V1::Mod>& written() const { return m_written; }
    // After success: per record, in order, whether its file changed since it was hashed, before or after the write.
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
    QList<FileFacts> m_sources;
    QList<bool> m_sourcesChanged;
    SerialPoolQueue m_diskChanges;
    // Read on the pool.
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
};
