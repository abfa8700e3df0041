#pragma once

#include "instances/BaseInstance.h"

// Stands for a game instance while this build has no game instance type registered: the folder loads with
// all its common settings and shows, but says plainly that it cannot be launched; nothing pretends to run.
class PendingGameInstance final : public BaseInstance
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PendingGameInstance)
public:
    PendingGameInstance(SettingsObject* globalSettings,
                        std::unique_ptr<SettingsObject> settings,
                        const QString& rootDir);

    void saveNow() override {}
    QString modsRoot() const override { return {}; }
    QSet<QString> traits() const override { return {}; }
    void loadSpecificSettings() override { m_specificSettingsLoaded = true; }
    QList<Task::Ptr> createUpdateTask() override { return {}; }
    shared_qobject_ptr<LaunchTask> createLaunchTask(std::shared_ptr<AuthSession>,
                                                    std::shared_ptr<MinecraftTarget>) override
    {
        return nullptr;
    }
    QProcessEnvironment createEnvironment() override { return {}; }
    QProcessEnvironment createLaunchEnvironment() override { return {}; }
    QStringList getLogFileSearchPaths() override { return {}; }
    QString getStatusbarDescription() override;
    QString instanceConfigFolder() const override { return instanceRoot(); }
    QMap<QString, QString> getVariables() override { return {}; }
    QString typeName() const override { return "Minecraft"; }
    bool canLaunch() const override { return false; }
    bool canEdit() const override { return false; }
    bool canExport() const override { return false; }
    void populateLaunchMenu(QMenu*) override {}
    QStringList verboseDescription(std::shared_ptr<AuthSession>, std::shared_ptr<MinecraftTarget>) override;
};
