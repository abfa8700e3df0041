#include "FlamePackUpdate.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

#include <memory>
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
    if (!m_task.originalInstanceID().isEmpty())
        return instances->getInstanceById(m_task.originalInstanceID());
    if (BaseInstance* managed = instances->getInstanceByManagedName(m_task.originalName()))
        return managed;
    return instances->getInstanceById(m_task.originalName());
}

FlamePackUpdate::Outcome FlamePackUpdate::prepare(Flame::Manifest& pack)
{
    BaseInstance* instance = findInstance();
    if (!instance)
        return Outcome::NewInstance;

    // The kept manifest of the older version is read on the pool while this thread reads the new one: each is a
    // whole file of as many entries as the pack has files.
    const QString flameFolder = FS::PathCombine(instance->instanceRoot(), "flame");
    struct KeptManifest
    {
        Flame::Manifest manifest;
        bool read = false;
    };
    auto kept = std::make_shared<KeptManifest>();
    const AwaitedPoolWork keptRead(
        QThreadPool::globalInstance(), [kept, path = FS::PathCombine(flameFolder, "manifest.json")] {
            if (!QFileInfo::exists(path))
                return;
            try {
                Flame::loadManifest(kept->manifest, path);
                kept->read = true;
            } catch (const Exception& e) {
                // A damaged copy names no file reliably: it counts as missing.
                qCWarning(modpackLogC) << "The kept manifest of the older version is unreadable:" << e.cause();
            }
        });

    try {
        Flame::loadManifest(pack, FS::PathCombine(m_task.stagingPath(), "manifest.json"));
    } catch (const Exception& e) {
        m_error = InstanceCreationTask::tr("Could not understand pack manifest:\n") + e.cause();
        return Outcome::Failed;
    }

    if (m_task.shouldConfirmUpdate()) {
        const QString version = instance->getManagedPackVersionName();
        const QString versionText =
            version.isEmpty() ? QString() : InstanceCreationTask::tr(" (version %1)").arg(version);
        switch (askIfShouldUpdate(m_services.questions, versionText, m_task.globalSettings())) {
            case UpdateChoice::CreateNew:
                return Outcome::NewInstance;
            case UpdateChoice::Cancel:
                return Outcome::Cancelled;
            case UpdateChoice::UpdateExisting:
                break;
        }
    }
    if (const QString linked = InstanceCreationTask::linkedGameFolderRefusal(*instance); !linked.isEmpty()) {
        m_error = linked;
        return Outcome::Refused;
    }

    keptRead.wait();
    Flame::Manifest& old = kept->manifest;
    const bool haveOld = kept->read;
    if (!haveOld && !askToUpdateWithoutIndex(m_services.questions))
        return Outcome::Cancelled;

    if (haveOld) {
        int kept = 0;
        for (auto file = pack.files.begin(); file != pack.files.end();) {
            if (!old.files.remove(file.key())) {
                ++file;
                continue;
            }
            ++kept;
            file = pack.files.erase(file);
        }
        // One line for the lot: a large pack keeps most of its files, and a line each costs more than the diff.
        qCDebug(modpackLogC) << "Removed" << kept << "files both versions list from list of downloads";
        const QDir gameFolder(instance->gameRoot());
        for (const QString& path : Override::readOverrides("overrides", flameFolder))
            m_task.scheduleToDelete(gameFolder, path, false, instance->instanceRoot());
        for (auto file = old.files.cbegin(); file != old.files.cend(); ++file)
            m_oldFileIds.append(QString::number(file.key()));
    }

    m_task.setOverride(true, instance->id());
    qCDebug(modpackLogC) << "Will override instance!";
    m_instance = instance;
    m_gameRoot = instance->gameRoot();
    m_instanceRoot = instance->instanceRoot();
    return Outcome::Update;
}

BaseInstance* FlamePackUpdate::instance() const
{
    return m_instance;
}

QString FlamePackUpdate::gameFolderName() const
{
    return QFileInfo(m_gameRoot).fileName();
}

Task::Ptr FlamePackUpdate::askOldFiles(std::function<void(const QString& failure)> done)
{
    auto [job, response] = m_api.getFiles(std::exchange(m_oldFileIds, {}));
    const QByteArray* const reply = response;
    const QDir gameFolder(m_gameRoot);
    const QString root = m_instanceRoot;
    QObject::connect(job.get(), &Task::succeeded, &m_task, [this, reply, gameFolder, root, done] {
        QString error;
        const auto files = Flame::readOldFiles(*reply, &error);
        if (!files) {
            qCCritical(modpackLogC) << "Failed to read the files of the older version:" << error;
            done(InstanceCreationTask::tr("CurseForge's answer about the installed files cannot be read: %1")
                     .arg(error));
            return;
        }
        // The files the old version placed went to "mods"; only plain names there are removed.
        for (const ModPlatform::IndexedVersion& file : *files) {
            if (const std::optional<QString> path = Flame::oldFilePath("mods", file.fileName))
                m_task.scheduleToDelete(gameFolder, *path, true, root);
        }
        done(QString());
    });
    QObject::connect(job.get(), &Task::failed, &m_task, [done](const QString& reason) {
        qCCritical(modpackLogC) << "Failed to get files:" << reason;
        done(InstanceCreationTask::tr("CurseForge could not be asked about the installed files: %1").arg(reason));
    });
    QObject::connect(job.get(), &Task::aborted, &m_task, [done] { done(InstanceCreationTask::tr("Aborted")); });
    job->start();
    return job;
}
