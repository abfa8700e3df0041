#include "ModrinthCreationTask.h"

#include "instances/BaseInstance.h"

ModrinthCreationTask::ModrinthCreationTask(const PackServices& services,
                                           const QString& stagingPath,
                                           SettingsObject* globalSettings,
                                           bool trustedSource,
                                           const QString& managedId,
                                           const QString& managedVersionId,
                                           const QString& originalInstanceId)
    : m_services(services), m_trustedSource(trustedSource), m_managedId(managedId), m_managedVersionId(managedVersionId)
{
    setStagingPath(stagingPath);
    setGlobalSettings(globalSettings);
    m_overrideInstanceId = originalInstanceId;
}

ModrinthCreationTask::~ModrinthCreationTask() = default;

std::unique_ptr<BaseInstance> ModrinthCreationTask::createInstance()
{
    setError(tr("Installing Modrinth packs is not available yet."));
    return nullptr;
}
