#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

#include "instances/InstanceTask.h"
#include "modpacks/BlockedMod.h"
#include "modpacks/PackFileSync.h"
#include "modpacks/PackServices.h"
#include "modpacks/curseforge/FlameFileResolvingTask.h"
#include "modpacks/ftb/FTBManifestRead.h"
#include "modpacks/ftb/FTBPackManifest.h"
#include "net/NetJob.h"
#include "tasks/PoolWork.h"
#include "tasks/Recipe.h"

class SettingsObject;

namespace FTB {

// Installs one version of an FTB pack into a new instance: fetches the version manifest, checks every file
// it names, finds the files that only CurseForge ids describe, asks the player for the files CurseForge
// will not serve, writes the instance and downloads the files one at a time into its game folder.
class PackInstallTask final : public InstanceTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PackInstallTask)
public:
    // `blockedPrompt` (not owned, may be null: nobody is asked and blocked files are left out) and the
    // services must outlive the task; `settings` gives the address override, may be null.
    PackInstallTask(const PackServices& services,
                    BlockedModsPrompt* blockedPrompt,
                    const SettingsObject* settings,
                    Modpack pack,
                    const QString& version);
    ~PackInstallTask() override;

    const Modpack& pack() const { return m_pack; }
    QString versionName() const { return m_versionName; }

    void afterCommit(bool committed, std::function<void(const QString& kept)> then) override;

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    // The job and where its reply lands; no job after failing the task.
    std::pair<NetJob::Ptr, QByteArray*> makeManifestFetch();
    // Each answers the failure, or empty.
    QString applyManifest(ManifestRead read);
    QString planResolving();
    QString readResolved();
    Task::Ptr makeResolver();
    void askForBlockedMods(FunctionStep& step);
    // Writes the instance and plans the downloads; the failure, or empty.
    QString createInstance();
    void writeInstance();
    // Null after returning the failure in `failure`.
    NetJob::Ptr planDownloads(QString& failure);
    // The planned downloads, shown as the task's progress.
    Task::Ptr takeDownloads();
    void copyBlockedMods(FunctionStep& step);
    void syncWrittenFiles(FunctionStep& step);
    // Shows a running step's progress as the task's.
    void follow(Task* step);
    QString gameFolder() const;

    PackServices m_services;
    BlockedModsPrompt* m_blockedPrompt;
    const SettingsObject* m_settings;
    Recipe::Ptr m_recipe;
    // Null when no file needs looking up.
    shared_qobject_ptr<Flame::FileResolvingTask> m_resolver;
    Flame::Manifest m_toResolve;
    NetJob::Ptr m_downloads;
    // Per file of the manifest: the CurseForge file id to resolve, or -1.
    QList<int> m_fileIds;
    // Per file of the manifest: where it goes, empty for a server-only file.
    QStringList m_destinations;
    Modpack m_pack;
    QString m_versionName;
    Version m_version;
    QList<BlockedMod> m_blockedMods;
    // The player's downloads of blocked files that were moved in, not copied: removed once committed.
    QStringList m_removeAfterCommit;
    // The blocked files the install copied in itself (the job puts its downloads on disk), synced before the
    // install ends.
    PackFileSync m_sync{this};
    // The manifest's read works on its own copy of the reply; a task that goes leaves it to end alone.
    PoolWork m_reading{this};
    // The blocked files' copy takes its paths by copy; a task that goes leaves it to end alone.
    PoolWork m_copying{this};
};

}  // namespace FTB
