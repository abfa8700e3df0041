#pragma once

#include <QDir>
#include <QList>
#include <utility>

#include "modplatform/ModIndex.h"
#include "modplatform/packwiz/Packwiz.h"
#include "tasks/PoolWork.h"
#include "tasks/Task.h"

// Writes the metadata files of a run of project versions into an index folder on the thread pool, then reads
// each back, so a large folder never holds the event loop. Several of these may write into one folder at once
// when their projects differ.
class PackwizWriteTask final : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PackwizWriteTask)
public:
    using Record = std::pair<ModPlatform::IndexedPack, ModPlatform::IndexedVersion>;

    // Each record is written in the update section of its platform among `platforms`.
    PackwizWriteTask(QDir index, QList<Record> records, ModPlatform::PlatformRegistry platforms);

    // After success: per record, in order, the metadata as its file reads back; an invalid one where the record
    // was refused or its file did not read back.
    const QList<Packwiz::V1::Mod>& written() const { return m_written; }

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
    PoolWork m_work{this};
};
