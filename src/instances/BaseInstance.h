#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "instances/ShortcutData.h"
#include "settings/INIFile.h"
#include "settings/SettingsObject.h"
#include "tasks/Task.h"
#include "util/SharedQObjectPtr.h"
#include "versionfiles/RuntimeContext.h"

struct AuthSession;
class LaunchHost;
class LaunchTask;
struct MinecraftTarget;

// One instance: a folder in the instances folder with its own "instance.cfg", layered over the launcher's
// global settings. Everything that depends on the kind of game is left to subclasses.
class BaseInstance : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BaseInstance)
public:
    enum Status { Present, Gone };
    Q_ENUM(Status)

    ~BaseInstance() override;

    QString id() const { return m_id; }
    QString instanceRoot() const { return m_rootDir; }
    QString instanceType() const;
    QString uuid() const { return m_uuid; }
    void regenerateUuid();
    QString windowTitle() const;

    QString name() const;
    void setName(const QString& name);
    QString iconKey() const;
    void setIconKey(const QString& key);
    QString notes() const;
    void setNotes(const QString& notes);

    qint64 lastLaunch() const;
    void setLastLaunch(qint64 msecsSinceEpoch);
    qint64 totalTimePlayed() const;
    qint64 lastTimePlayed() const;
    void resetTimePlayed();
    // Called with true when the game process gets the go-ahead and with false when it has ended.
    void setMinecraftRunning(bool running);

    QString getPreLaunchCommand();
    QString getWrapperCommand();
    QString getPostExitCommand();
    bool isLegacy();

    bool isManagedPack() const;
    QString getManagedPackType() const;
    QString getManagedPackID() const;
    QString getManagedPackName() const;
    QString getManagedPackVersionID() const;
    QString getManagedPackVersionName() const;
    void setManagedPack(const QString& type,
                        const QString& id,
                        const QString& name,
                        const QString& versionId,
                        const QString& versionName);
    // Into the settings of `update`, the staged instance of an update of this one: what lets the automatic Java
    // choice run again for the new pack.
    void reopenJavaChoiceIn(BaseInstance& update) const;

    QStringList getLinkedInstances() const;
    void setLinkedInstances(const QStringList& ids);
    void addLinkedInstanceId(const QString& id);
    bool removeLinkedInstanceId(const QString& id);
    bool isLinkedToInstanceId(const QString& id) const;

    // The entries as recorded, without asking the disk whether their files are still there.
    QList<ShortcutData> shortcuts() const;
    void setShortcuts(const QList<ShortcutData>& shortcuts);
    // Adds the entry and drops the recorded ones whose files were found gone.
    void registerShortcut(const ShortcutData& shortcut, const QStringList& gonePaths = {});

    bool isRunning() const { return m_isRunning; }
    void setRunning(bool running);
    // What shows or runs the instance (a window, a launch) holds it through an InstanceHold: an instance whose
    // folder went is deleted only once nothing runs or holds it.
    void hold();
    void release();
    bool isHeld() const { return m_holds > 0; }
    bool isInUse() const { return m_isRunning || isHeld(); }
    shared_qobject_ptr<LaunchTask> getLaunchTask() const { return m_launchTask; }
    // The settings file read again on the pool: asked for here, read there by readNow, and handed to
    // reloadSettingsFrom here. A change made in between wins over the read.
    struct SettingsReread
    {
        // Empty when the settings have no file of their own: they are reloaded in memory.
        QString file;
        quint64 mark = 0;
        std::optional<INIFile> read;
        // The file could not be read nor kept aside: it must not be saved over.
        bool unsafeToOverwrite = false;
        // Disk work, for the pool.
        void readNow();
    };
    SettingsReread settingsReread() const;
    // Unreadable and Moved leave the values read before as they are; after Moved (the folder was renamed
    // meanwhile) nothing was read, and a new reread looks at the file where it is now.
    enum class SettingsReload { Read, Unreadable, Moved };
    Q_ENUM(SettingsReload)
    SettingsReload reloadSettingsFrom(SettingsReread reread);
    // A look at the instance folder for what the instance keeps of it, safe on the pool (it reads nothing of
    // the instance); its answer goes to takeFolderLook on the main thread. Nothing to look at by default.
    virtual std::function<QVariant()> folderLook() const { return {}; }
    virtual void takeFolderLook(const QVariant&) {}
    // Renames an instance folder only; the instance keeps its root path and the list picks up the renamed
    // folder. Disk work for the pool.
    static bool renameFolder(const QString& root, const QString& newRoot);

    // Its folder went: from now on it writes nothing (its settings, components, records) and its models stop;
    // it stays readable for whoever still holds it until it is deleted.
    void invalidate();
    Status currentStatus() const { return m_status; }

    bool hasCrashed() const { return m_crashed; }
    void setCrashed(bool crashed);
    bool hasVersionBroken() const { return m_versionBroken; }
    void setVersionBroken(bool broken);
    // Shown as a badge on the instance's tile.
    bool hasUpdateAvailable() const { return m_updateAvailable; }
    void setUpdateAvailable(bool available);

    SettingsObject* globalSettings() const { return m_globalSettings; }

    virtual void saveNow() = 0;
    // While an update lays new files over the folder: the writes of this object wait, as the settings' and
    // the components' do. Released over replaced files, what waited is dropped and the new files are read;
    // else it is written.
    virtual void holdWrites();
    virtual void releaseWrites(bool replaced);
    // The replaced settings file as read on the pool, for the next releaseWrites over replaced files to take
    // instead of reading it here.
    void takeReplacedSettings(std::optional<INIFile> read) { m_replacedSettings = std::move(read); }
    virtual QString gameRoot() const { return instanceRoot(); }
    virtual QString modsRoot() const = 0;
    virtual QStringList extraArguments();
    virtual QSet<QString> traits() const = 0;
    // Registers the subclass's own keys first, so every key of the instance kind is there.
    virtual SettingsObject* settings();
    virtual void loadSpecificSettings() = 0;
    virtual QList<Task::Ptr> createUpdateTask() = 0;
    // Reloads a new instance's component list before its game files are downloaded; null when its type
    // brings no such step.
    virtual Task::Ptr createLoadAndCheckTask() { return nullptr; }
    // `host`: what the launch reaches of the program around it; null for the built-in host.
    virtual shared_qobject_ptr<LaunchTask> createLaunchTask(std::shared_ptr<AuthSession> session,
                                                            std::shared_ptr<MinecraftTarget> target,
                                                            const LaunchHost* host) = 0;
    virtual QProcessEnvironment createEnvironment() = 0;
    virtual QProcessEnvironment createLaunchEnvironment() = 0;
    virtual QStringList getLogFileSearchPaths() = 0;
    virtual QString getStatusbarDescription() = 0;
    virtual QString instanceConfigFolder() const = 0;
    virtual QMap<QString, QString> getVariables() = 0;
    virtual QString typeName() const = 0;
    // The system and Java runtime that library rules and natives are evaluated for.
    const RuntimeContext& runtimeContext() const { return m_runtimeContext; }
    virtual void updateRuntimeContext() {}
    virtual bool canLaunch() const;
    virtual bool canEdit() const = 0;
    virtual bool canExport() const = 0;
    virtual QStringList verboseDescription(std::shared_ptr<AuthSession> session,
                                           std::shared_ptr<MinecraftTarget> target) = 0;

Q_SIGNALS:
    void propertiesChanged(BaseInstance* inst);
    void launchTaskChanged(LaunchTask* task);
    void runningStatusChanged(bool running);
    void profilerChanged();
    void statusChanged(BaseInstance::Status from, BaseInstance::Status to);

protected:
    BaseInstance(SettingsObject* globalSettings, std::unique_ptr<SettingsObject> settings, const QString& rootDir);

    void changeStatus(Status status);
    // What the instance's kind writes or watches stops for good; the base stops the settings' saves.
    virtual void stopWork();
    // Replaces the previous launch task, which goes away with its last reference.
    void setLaunchTask(shared_qobject_ptr<LaunchTask> task);

    // The instance's own settings; subclasses register their keys here in loadSpecificSettings.
    std::unique_ptr<SettingsObject> m_settings;
    std::optional<INIFile> m_replacedSettings;
    bool m_specificSettingsLoaded = false;
    // Architectures stay empty until the game instance reads them from its settings.
    RuntimeContext m_runtimeContext;

private:
    void registerGlobalMirrors();
    SettingPtr registerGlobalOverride(const QString& id, const SettingPtr& gate);
    SettingPtr registerGlobalPassthrough(const QString& id);

    QString m_rootDir;
    QString m_id;
    bool m_isRunning = false;
    int m_holds = 0;
    shared_qobject_ptr<LaunchTask> m_launchTask;
    QDateTime m_timeStarted;
    QString m_uuid;
    Status m_status = Present;
    bool m_crashed = false;
    bool m_versionBroken = false;
    bool m_updateAvailable = false;
    bool m_globalMirrorsRegistered = false;
    SettingsObject* m_globalSettings = nullptr;
};
