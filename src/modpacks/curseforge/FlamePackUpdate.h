#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "modpacks/PackServices.h"
#include "modpacks/curseforge/FlameManifest.h"
#include "modplatform/flame/FlameAPI.h"
#include "tasks/Task.h"

class BaseInstance;
class InstanceCreationTask;
// The in-place update of the instance an earlier version of a CurseForge pack made: which instance that is,
// whether the player wants it updated, and which of its files go. Files that both versions list stay where
// they are and are not downloaded again; the previous version's override files and the mods only it listed
// are scheduled for removal on the creation task.
class FlamePackUpdate final
{
public:
    // Refused: the instance cannot be updated in place (error() says why), and no other is made instead.
    enum class Outcome { NewInstance, Update, Cancelled, Failed, Refused };

    // What the older version's kept manifest says of the new one's files.
    struct Kept
    {
        // The new version's files the older one lists too: left out of the new manifest's files, and put back in
        // for a new instance.
        QList<Flame::FileEntry> shared;
        // The ids of the files only the older version lists, ascending.
        QStringList oldOnly;
    };
    // What the update plan needs from disk: the new manifest and the older version's kept manifest and
    // override list. Read on the pool, all in one go; the new manifest's files are made only for those the
    // older version lacks, when it kept its manifest.
    struct Files
    {
        Flame::Manifest pack;
        // Why the new manifest cannot be used; empty when it can.
        QString packError;
        // A missing or damaged kept manifest names no file reliably: it counts as missing.
        std::optional<Kept> kept;
        QStringList overrides;
        // Why the override list of the older version cannot be read; empty when it was read or is missing.
        QString overridesError;
    };

    // `task` and `services` outlive the update.
    FlamePackUpdate(InstanceCreationTask& task, const PackServices& services);
    ~FlamePackUpdate();
    Q_DISABLE_COPY_MOVE(FlamePackUpdate)

    // Finds the instance an earlier version made: the folder its kept files are in, empty when the pack makes a
    // new instance.
    QString findKeptFolder();
    // Reads the new manifest from `stagingPath` and, with a `keptFolder`, what the older version kept there.
    static Files read(const QString& stagingPath, const QString& keptFolder);
    // The same, with the new manifest as the pack's archive holds it.
    static Files readFrom(const QByteArray& manifest, const QString& keptFolder);
    // Asks the player and plans the update from what was read: `pack` receives the new manifest, without the
    // files the old version already installed. An update marks the task to override the instance. The found
    // instance may have gone while the files were read; that fails. `wanted` says after each question whether
    // the install still runs; one that ended meanwhile is cancelled here.
    Outcome plan(Files files, Flame::Manifest& pack, const std::function<bool()>& wanted);
    QString error() const { return m_error; }
    BaseInstance* instance() const;
    // The name of the updated instance's game folder ("minecraft" or ".minecraft"), once prepared for an update.
    QString gameFolderName() const;

    // Whether CurseForge must still be asked about the old version's remaining files.
    bool hasOldFilesToAsk() const { return !m_oldFileIds.isEmpty(); }
    // Asks CurseForge in one request, once, and schedules those files (with their disabled twins) for removal.
    // The job is returned started and reports to the creation task, so the task's own disconnection silences
    // it; `done` hears an empty text on success, else why the update cannot go on: without the answer, old and
    // new mods would be left side by side. The answer is read on the pool; once it is read, nothing happens
    // unless `wanted()` still holds.
    Task::Ptr askOldFiles(std::function<bool()> wanted, std::function<void(const QString& failure)> done);

private:
    BaseInstance* findInstance() const;
    // The new manifest as `loadNew` reads it, beside what the older version kept in `keptFolder`.
    static Files readBeside(const std::function<QList<Flame::FileEntry>(Flame::Manifest&)>& loadNew,
                            const QString& keptFolder);
    // What the older version kept in `keptFolder`: its manifest's files and, with them, its override list.
    static std::optional<QList<Flame::FileEntry>> readKept(const QString& keptFolder, Files& files);

    InstanceCreationTask& m_task;
    PackServices m_services;
    FlameAPI m_api;
    // The instance found before the files were read, and whether there was one: it may go meanwhile.
    QPointer<BaseInstance> m_candidate;
    bool m_hasCandidate = false;
    // The pack's questions and requests wait: the instance may go meanwhile.
    QPointer<BaseInstance> m_instance;
    // The game and instance folders of the instance being updated, as they were found.
    QString m_gameRoot;
    QString m_instanceRoot;
    QStringList m_oldFileIds;
    QString m_error;
};
