#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

#include "instances/InstanceTask.h"
#include "minecraft/MinecraftInstance.h"
#include "modpacks/PackFileSync.h"
#include "modpacks/PackServices.h"
#include "modpacks/legacyftb/LegacyFTBModpack.h"
#include "net/NetJob.h"
#include "tasks/PoolWork.h"
#include "tasks/Recipe.h"

namespace LegacyFTB {

// Installs one version of a legacy FTB pack: downloads its archive into the download cache (always
// revalidated), extracts it into the staging folder on the pool and builds the instance from its game
// folder, the Forge library named in its "pack.json" and its jar mods.
class PackInstallTask final : public InstanceTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PackInstallTask)
public:
    // `services` (network with its download cache, metadata) outlive the task.
    PackInstallTask(const PackServices& services, Modpack pack, QString version);
    ~PackInstallTask() override;

    bool canAbort() const override { return true; }
    // Replaces the plain sync of the extracted files, so a test can see them reach the disk; before start.
    void setFileSync(PackFileSync::FileSync sync) { m_sync.setFileSync(std::move(sync)); }

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    // Where the archive is asked for below the distribution server, and kept below the cache base;
    // nothing when the pack's folder, the version or the archive name is not one plain name.
    static std::optional<QString> relativePackPath(const Modpack& pack, const QString& version);
    // What the installation found in the unpacked archive.
    struct Unpacked
    {
        bool gameMoved = true;
        std::optional<QString> forge;
        // The files of the jar mod folder, when the archive has one.
        std::optional<QStringList> jarMods;
        QString failure;
        // The staged instance's game folder, looked at once the unpacked one is in place.
        QVariant folderLook;
    };
    // Null after failing the task or when a listener aborted it.
    NetJob::Ptr makeDownload();
    void unzip(FunctionStep& step);
    void syncExtracted(FunctionStep& step);
    void install(FunctionStep& step);
    void buildInstance(FunctionStep& step);
    void finishInstance(const QString& failure);

    PackServices m_services;
    Recipe::Ptr m_recipe;
    QString m_archiveFile;
    Modpack m_pack;
    QString m_chosenVersion;
    Unpacked m_unpacked;
    QStringList m_extracted;
    std::unique_ptr<MinecraftInstance> m_instance;
    // A task that goes asks the extraction to stop and leaves it to end alone, in its staging folder.
    PoolWork m_work{this};
    PackFileSync m_sync{this};
};

}  // namespace LegacyFTB
