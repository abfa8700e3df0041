#pragma once

#include <QDir>
#include <atomic>
#include <memory>
#include <optional>

#include "modplatform/ModIndex.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/packwiz/Packwiz.h"
#include "tasks/SerialPoolQueue.h"
#include "tasks/Task.h"

// Writes or replaces the packwiz metadata of one resource, from its platform project and chosen version, in the
// update section of the project's platform among `platforms`. The record is read and written on the pool, on
// the queue of disk changes given (the resource folder's, so that it lands in order with the folder's other
// changes), or on a queue of its own.
class LocalResourceUpdateTask final : public Task
{
    Q_OBJECT
public:
    LocalResourceUpdateTask(const QDir& indexFolder,
                            const ModPlatform::IndexedPack& project,
                            const ModPlatform::IndexedVersion& version,
                            ModPlatform::PlatformRegistry platforms,
                            SerialPoolQueue diskChanges = {});

    bool canAbort() const override { return true; }

    // The whole write where the caller is on the pool already: true when the record reads back. `kept`, when
    // given, receives the project's record as it was before.
    static bool writeNow(const QDir& indexFolder,
                         ModPlatform::IndexedPack project,
                         const ModPlatform::IndexedVersion& version,
                         const ModPlatform::PlatformRegistry& platforms,
                         Packwiz::V1::KeptRecord* kept = nullptr);

    // The project's record as it was before this task wrote, once read: for an owner that undoes the write.
    const std::optional<Packwiz::V1::KeptRecord>& keptRecord() const { return m_kept; }

Q_SIGNALS:
    // Metadata of the same project is in the folder already: its display name and the file it describes. Emitted
    // before anything is written; nothing is deleted here.
    void hasOldResource(QString name, QString fileName);

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    enum class Outcome { Written, Invalid, Unwritten };
    // On the pool: the index folder is there (a folder whose name starts with a dot is hidden already).
    static bool makeIndexFolder(const QDir& indexFolder);
    // On the pool.
    static Outcome write(const QDir& indexFolder,
                         const ModPlatform::IndexedPack& project,
                         const ModPlatform::IndexedVersion& version,
                         const ModPlatform::PlatformRegistry& platforms);
    // Back from reading the old record.
    void oldRecordRead(bool folderReady, const Packwiz::V1::Mod& old, Packwiz::V1::KeptRecord kept);
    void writeRecord();

    const QDir m_indexFolder;
    ModPlatform::IndexedPack m_project;
    const ModPlatform::IndexedVersion m_version;
    const ModPlatform::PlatformRegistry m_platforms;
    SerialPoolQueue m_diskChanges;
    std::optional<Packwiz::V1::KeptRecord> m_kept;
    // Set by an abort; a write not begun by then is not made.
    std::shared_ptr<std::atomic<bool>> m_aborted = std::make_shared<std::atomic<bool>>(false);
};
