/*
 * Declares an instance that plays two roles: to the launcher it is a BaseInstance, and to its own
 * component list it is the PackProfileOwner that supplies the folder, log name, runtime context
 * and running state. The list in turn supplies the version and traits that the instance reports,
 * so each refers to the other, and the instance owns the list.
 */
#pragma once

#include <QDir>
#include <memory>

#include "instances/BaseInstance.h"
#include "java/JavaVersion.h"
#include "versionmodel/PackProfile.h"
#include "versionmodel/PackProfileOwner.h"

// The game instance: a BaseInstance with the game's own settings (override groups over the global ones),
// the component list kept in "ovx-pack.json" and the folder layout of the game inside the instance folder.
class MinecraftInstance : public BaseInstance, public PackProfileOwner
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MinecraftInstance)
public:
    MinecraftInstance(SettingsObject* globalSettings, std::unique_ptr<SettingsObject> settings, const QString& rootDir);
    ~MinecraftInstance() override;

    void saveNow() override;
    QString gameRoot() const override;
    QString modsRoot() const override;
    QSet<QString> traits() const override;
    void loadSpecificSettings() override;
    QList<Task::Ptr> createUpdateTask() override;
    shared_qobject_ptr<LaunchTask> createLaunchTask(std::shared_ptr<AuthSession> session,
                                                    std::shared_ptr<MinecraftTarget> target) override;
    QProcessEnvironment createEnvironment() override;
    QProcessEnvironment createLaunchEnvironment() override;
    QStringList getLogFileSearchPaths() override;
    QString getStatusbarDescription() override;
    QString instanceConfigFolder() const override;
    QMap<QString, QString> getVariables() override;
    QString typeName() const override { return "Minecraft"; }
    void updateRuntimeContext() override;
    bool canEdit() const override { return true; }
    bool canExport() const override { return true; }
    QStringList verboseDescription(std::shared_ptr<AuthSession> session,
                                   std::shared_ptr<MinecraftTarget> target) override;

    // The version recorded in the settings, not a fresh check of the Java program.
    JavaVersion getJavaVersion();
    // Still owned by the instance: callers must not delete it or keep it longer than the instance.
    // The same list serves from construction until destruction.
    PackProfile* getPackProfile() const { return m_components.get(); }

    QString binRoot() const;
    QString getNativePath() const;
    QString getLocalLibraryPath() const override;
    QString jarModsDir() const override;
    QDir jarmodsPath() const { return QDir(jarModsDir()); }
    QString coreModsDir() const;
    QString nilModsDir() const;
    QString dataPacksDir();
    QString resourcePacksDir() const;
    QString texturePacksDir() const;
    QString shaderPacksDir() const;
    QString libDir() const;
    QString worldDir() const;
    QString resourcesDir() const;

    // Component list owner
    QString componentsRoot() const override { return instanceRoot(); }
    // Like its neighbours, this is forwarded on each call and not copied into the list, so the
    // list sees the instance's present state.
    QString componentsLogName() const override { return name(); }
    RuntimeContext componentsRuntimeContext() const override { return runtimeContext(); }
    bool isGameRunning() const override { return isRunning(); }

private:
    // Made in the constructor and reset first in the destructor, so the methods use it without a
    // null check.
    std::unique_ptr<PackProfile> m_components;
};
