#include "FlameCreationTask.h"

#include "instances/BaseInstance.h"

FlameCreationTask::FlameCreationTask(const PackServices& services,
                                     const QString& stagingPath,
                                     SettingsObject* globalSettings,
                                     bool trustedSource,
                                     const QString& managedId,
                                     const QString& managedVersionId,
                                     const QString& originalInstanceId)
    : InstanceCreationTask(services.questions)
    , m_services(services)
    , m_trustedSource(trustedSource)
    , m_managedId(managedId)
    , m_managedVersionId(managedVersionId)
{
    setStagingPath(stagingPath);
    setGlobalSettings(globalSettings);
    m_overrideInstanceId = originalInstanceId;
}

FlameCreationTask::~FlameCreationTask() = default;

std::unique_ptr<BaseInstance> FlameCreationTask::createInstance()
{
    setError(tr("Installing CurseForge packs is not available yet."));
    return nullptr;
}
