#pragma once

#include "instances/BaseInstance.h"

// Stands for a folder whose instance type the launcher does not know: it loads and shows, but can neither
// launch, nor be edited, nor exported.
class NullInstance final : public BaseInstance
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NullInstance)
public:
    NullInstance(SettingsObject* globalSettings, std::unique_ptr<SettingsObject> settings, const QString& rootDir);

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
    QString typeName() const override { return "Null"; }
    bool canLaunch() const override { return false; }
    bool canEdit() const override { return false; }
    bool canExport() const override { return false; }
    void populateLaunchMenu(QMenu*) override {}
    QStringList verboseDescription(std::shared_ptr<AuthSession>, std::shared_ptr<MinecraftTarget>) override
    {
        return {"Null instance - placeholder."};
    }
};
