#pragma once

#include "instances/BaseInstance.h"

// An instance that loads and shows its folder but does nothing of its own: no launch, no editing, no export,
// no update tasks. The placeholders for instance types this build cannot run derive from it.
class InertInstance : public BaseInstance
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InertInstance)
public:
    using BaseInstance::BaseInstance;

    void saveNow() override {}
    QString modsRoot() const override { return {}; }
    QSet<QString> traits() const override { return {}; }
    void loadSpecificSettings() override { m_specificSettingsLoaded = true; }
    QList<Task::Ptr> createUpdateTask() override { return {}; }
    shared_qobject_ptr<LaunchTask> createLaunchTask(std::shared_ptr<AuthSession>,
                                                    std::shared_ptr<MinecraftTarget>,
                                                    const LaunchHost*) override
    {
        return nullptr;
    }
    QProcessEnvironment createEnvironment() override { return {}; }
    QProcessEnvironment createLaunchEnvironment() override { return {}; }
    QStringList getLogFileSearchPaths() override { return {}; }
    QString instanceConfigFolder() const override { return instanceRoot(); }
    QMap<QString, QString> getVariables() override { return {}; }
    bool canLaunch() const override { return false; }
    bool canEdit() const override { return false; }
    bool canExport() const override { return false; }
};
