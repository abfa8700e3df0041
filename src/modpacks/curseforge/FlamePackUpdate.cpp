/*
 * Plans and prepares the update of an installed CurseForge pack in place. The calls build on each
 * other: findKeptFolder() notes the candidate instance, read() or readFrom() compares the two
 * manifests without touching the object, plan() asks the player and schedules the old override
 * files for removal, and askOldFiles() then turns the ids left by plan() into further removals.
 * The instance can vanish whenever the event loop runs, so it is held by guarded pointers and its
 * folders are kept as plain text. Problems come back as an Outcome with error() text, or as the
 * text given to the callback.
 */
#include "FlamePackUpdate.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <utility>

#include "filesystem/PathUtils.h"
#include "instances/BaseInstance.h"
#include "instances/InstanceCreationTask.h"
#include "instances/InstanceList.h"
#include "instances/InstanceQuestions.h"
#include "modpacks/ModpackLogging.h"
#include "modpacks/Override.h"
#include "modpacks/curseforge/FlameManifest.h"
#include "modpacks/curseforge/FlameOldFiles.h"
#include "tasks/GuardedPoolRun.h"
#include "tasks/PoolWork.h"
#include "util/Exception.h"

FlamePackUpdate::FlamePackUpdate(InstanceCreationTask& task, const PackServices& services)
    : m_task(task), m_services(services), m_api(*services.net)
{}

FlamePackUpdate::~FlamePackUpdate() = default;

BaseInstance* FlamePackUpdate::findInstance() const
{
    InstanceList* instances = m_services.instances;
    if (!instances)
        return nullptr;
    // A recorded original id decides alone: its lookup is returned as it is, and the names below
    // are not tried.
    if (!m_task.originalInstanceID().isEmpty())
        return instances->getInstanceById(m_task.originalInstanceID());
    if (BaseInstance* managed = instances->getInstanceByManagedName(m_task.originalName()))
        return managed;
    // Last resort: the original name is tried as an instance id.
    return instances->getInstanceById(m_task.originalName());
}

QString FlamePackUpdate::findKeptFolder()
{
    BaseInstance* instance = findInstance();
    m_candidate = instance;
    // The pointer clears itself when the instance is destroyed; this flag does not. Together they
    // let plan() tell "there never was one", which makes a new instance, from "it is gone", which
    // fails.
    m_hasCandidate = instance != nullptr;
    return instance ? FS::PathCombine(instance->instanceRoot(), "flame") : QString();
}

FlamePackUpdate::Files FlamePackUpdate::read(const QString& stagingPath, const QString& keptFolder)
{
    return readBeside(
        [&stagingPath](Flame::Manifest& pack) {
            return Flame::readManifestFile(pack, FS::PathCombine(stagingPath, "manifest.json"));
        },
        keptFolder);
}

FlamePackUpdate::Files FlamePackUpdate::readFrom(const QByteArray& manifest, const QString& keptFolder)
{
    // Capturing by reference is enough, because readBeside() calls the loader before it returns
    // and does not keep it.
    return readBeside([&manifest](Flame::Manifest& pack) { return Flame::readManifest(pack, manifest); }, keptFolder);
}

FlamePackUpdate::Files FlamePackUpdate::readBeside(
    const std::function<QList<Flame::FileEntry>(Flame::Manifest&)>& loadNew,
    const QString& keptFolder)
{
    Files files;
    QList<Flame::FileEntry> listed;
    std::optional<QList<Flame::FileEntry>> keptListed;
    // Side by side: each manifest lists every file of its version.
    runInPartsOnWorkPool(2, [&](qsizetype part) {
        // The two parts run without a lock, so they must write to different places: this one fills
        // `listed`, `files.pack` and `files.packError`, the other `keptListed`, `files.overrides`
        // and `files.overridesError`. Nothing reads these until both parts are done.
        if (part == 0) {
            try {
                listed = loadNew(files.pack);
            } catch (const Exception& e) {
                // The error leaves the part as text; a non-empty packError is what marks the new
                // manifest as unusable.
                files.packError = e.cause();
            }
            return;
        }
        keptListed = readKept(keptFolder, files);
    });
    // A new manifest that cannot be used leaves nothing of the older version to plan with.
    if (!files.packError.isEmpty()) {
        // A fresh result drops the half-read pack and whatever the other part found.
        Files failed;
        failed.packError = files.packError;
        return failed;
    }
    if (!keptListed) {
        // With nothing to compare against, every listed file is made. `kept` stays unset, and
        // plan() then asks before it updates without it.
        Flame::addFiles(files.pack, listed);
        return files;
    }
    // Only the files the older version lacks are downloaded: the others are never made.
    QSet<qint32> keptIds;
    for (const Flame::FileEntry& entry : std::as_const(*keptListed))
        keptIds.insert(entry.fileId);
    QSet<qint32> listedIds;
    QList<Flame::FileEntry> changed;
    Kept kept;
    // If the older version lists 10, 20 and 30 and the new one 20, 30 and 40, then 20 and 30 go to
    // `shared`, 40 goes to `changed`, and the loop further down leaves 10 in `oldOnly`.
    for (const Flame::FileEntry& entry : std::as_const(listed)) {
        listedIds.insert(entry.fileId);
        (keptIds.contains(entry.fileId) ? kept.shared : changed).append(entry);
    }
    Flame::addFiles(files.pack, changed);
    QList<qint32> oldOnly;
    for (const qint32 id : std::as_const(keptIds))
        if (!listedIds.contains(id))
            oldOnly.append(id);
    // A QSet has no dependable order. Sorting happens while the ids are still numbers, so 9 comes
    // before 10, which it would not as text.
    std::sort(oldOnly.begin(), oldOnly.end());
    for (const qint32 id : std::as_const(oldOnly))
        kept.oldOnly.append(QString::number(id));
    files.kept = std::move(kept);
    return files;
}

std::optional<QList<Flame::FileEntry>> FlamePackUpdate::readKept(const QString& keptFolder, Files& files)
{
    const QString keptPath = FS::PathCombine(keptFolder, "manifest.json");
    // An empty folder means that no earlier instance was found.
    if (keptFolder.isEmpty() || !QFileInfo::exists(keptPath))
        return std::nullopt;
    std::optional<QList<Flame::FileEntry>> listed;
    try {
        Flame::Manifest kept;
        // The manifest object is scratch: only the list of entries is passed on.
        listed = Flame::readManifestFile(kept, keptPath);
    } catch (const Exception& e) {
        qCWarning(modpackLogC) << "The kept manifest of the older version is unreadable:" << e.cause();
        return std::nullopt;
    }
    // Without the kept manifest the list is not used: nothing of the older version is removed by name.
    files.overrides = Override::readOverrides("overrides", keptFolder, &files.overridesError);
    // An unreadable override list does not discard the kept entries here; plan() turns
    // overridesError into a failure once an update is really wanted.
    return listed;
}

// The task is marked for override as the very last step, so each earlier return leaves that mark
// unset. After each point where the event loop may have run, the instance is tested again before
// it is used.
FlamePackUpdate::Outcome FlamePackUpdate::plan(Files files, Flame::Manifest& pack, const std::function<bool()>& wanted)
{
    pack = std::move(files.pack);
    // A new instance takes every file of the new version.
    const auto newInstance = [&pack, &files] {
        // readBeside() held the shared files back because an update finds them in place. A new
        // instance has none of them, so they are added again.
        if (files.kept)
            Flame::addFiles(pack, files.kept->shared);
        return Outcome::NewInstance;
    };
    if (!m_hasCandidate)
        return newInstance();
    // The reads and each question let the event loop run: the instance may have gone meanwhile.
    const auto gone = [this] {
        m_error = InstanceCreationTask::tr("The instance being updated is gone.");
        return Outcome::Failed;
    };
    if (!m_candidate)
        return gone();
    // This plain pointer is good only while m_candidate is still set, hence the repeated tests
    // below.
    BaseInstance* instance = m_candidate;

    if (m_task.shouldConfirmUpdate()) {
        const QString version = instance->getManagedPackVersionName();
        const QString versionText =
            version.isEmpty() ? QString() : InstanceCreationTask::tr(" (version %1)").arg(version);
        switch (askIfShouldUpdate(m_services.questions, versionText, m_task.globalSettings())) {
            case UpdateChoice::CreateNew:
                return newInstance();
            case UpdateChoice::Cancel:
                return Outcome::Cancelled;
            case UpdateChoice::UpdateExisting:
                break;
        }
        // The install is tested before the instance: if it has ended, the result is a cancellation
        // and not a failure about a missing instance.
        if (!wanted())
            return Outcome::Cancelled;
        if (!m_candidate)
            return gone();
    }
    if (const QString linked = InstanceCreationTask::linkedGameFolderRefusal(*instance); !linked.isEmpty()) {
        m_error = linked;
        return Outcome::Refused;
    }

    // The question comes only when no kept manifest could be read, and wanted() is consulted only
    // after a yes. Such an update schedules no removals here and leaves m_oldFileIds empty.
    if (!files.kept && (!askToUpdateWithoutIndex(m_services.questions) || !wanted()))
        return Outcome::Cancelled;
    if (files.kept && !files.overridesError.isEmpty()) {
        // Without the list, the older version's override files would stay beside the new ones.
        m_error = InstanceCreationTask::tr("The list of the files the installed version placed cannot be read: %1")
                      .arg(files.overridesError);
        return Outcome::Failed;
    }
    if (!m_candidate)
        return gone();
    // These are copied before the removals are scheduled, since a question among them may outlive
    // the instance.
    const QString gameRoot = instance->gameRoot();
    const QString instanceRoot = instance->instanceRoot();
    const QString id = instance->id();

    if (files.kept) {
        // One line for the lot: a large pack keeps most of its files, and a line each costs more than the diff.
        qCDebug(modpackLogC) << "Removed" << files.kept->shared.size()
                             << "files both versions list from list of downloads";
        const QDir gameFolder(gameRoot);
        for (const QString& path : std::as_const(files.overrides))
            m_task.scheduleToDelete(gameFolder, path, false);
        // The saves question may have come among them.
        if (!wanted())
            return Outcome::Cancelled;
        if (!m_candidate)
            return gone();
        // Stored only on the way to an update, so hasOldFilesToAsk() stays false for a new
        // instance.
        m_oldFileIds = files.kept->oldOnly;
    }

    m_task.setOverride(true, id);
    qCDebug(modpackLogC) << "Will override instance!";
    m_instance = m_candidate;
    m_gameRoot = gameRoot;
    m_instanceRoot = instanceRoot;
    return Outcome::Update;
}

BaseInstance* FlamePackUpdate::instance() const
{
    return m_instance;
}

QString FlamePackUpdate::gameFolderName() const
{
    // A game root of "/games/pack/minecraft" gives "minecraft"; before plan() has returned Update
    // the root is empty, and so is the name.
    return QFileInfo(m_gameRoot).fileName();
}

Task::Ptr FlamePackUpdate::askOldFiles(std::function<bool()> wanted, std::function<void(const QString& failure)> done)
{
    // Taking the ids out empties the member, so hasOldFilesToAsk() turns false and the same files
    // are not asked for again.
    auto [job, response] = m_api.getFiles(std::exchange(m_oldFileIds, {}));
    const QByteArray* const reply = response;
    const QDir gameFolder(m_gameRoot);
    const QString root = m_instanceRoot;
    QObject::connect(job.get(), &Task::succeeded, &m_task, [this, reply, gameFolder, root, wanted, done] {
        // On the pool: the answer holds a record of every file only the older version had.
        runOnPoolFor(
            &m_task,
            [body = *reply] {
                // The pool work hands back a single value, so the records and the error text
                // travel as a pair.
                std::pair<std::optional<QMap<int, ModPlatform::IndexedVersion>>, QString> read;
                read.first = Flame::readOldFiles(body, &read.second);
                return read;
            },
            [this, gameFolder, root, wanted, done](const auto& read) {
                // The install may have ended while the pool was reading; `done` is then not called
                // at all.
                if (!wanted())
                    return;
                const auto& [files, error] = read;
                if (!files) {
                    qCCritical(modpackLogC) << "Failed to read the files of the older version:" << error;
                    done(InstanceCreationTask::tr("CurseForge's answer about the installed files cannot be read: %1")
                             .arg(error));
                    return;
                }
                // The files the old version placed went to "mods"; only plain names there are removed.
                for (const ModPlatform::IndexedVersion& file : *files) {
                    // A record whose name gives no path is passed over, and the others are still
                    // scheduled.
                    if (const std::optional<QString> path = Flame::oldFilePath("mods", file.fileName))
                        m_task.scheduleToDelete(gameFolder, *path, true);
                }
                // Reported only after the last removal is scheduled, so whoever continues from
                // here finds the list complete.
                done(QString());
            });
    });
    QObject::connect(job.get(), &Task::failed, &m_task, [done](const QString& reason) {
        qCCritical(modpackLogC) << "Failed to get files:" << reason;
        done(InstanceCreationTask::tr("CurseForge could not be asked about the installed files: %1").arg(reason));
    });
    QObject::connect(job.get(), &Task::aborted, &m_task, [done] { done(InstanceCreationTask::tr("Aborted")); });
    // Started after all three connections are made, so that no early result is missed.
    job->start();
    return job;
}
