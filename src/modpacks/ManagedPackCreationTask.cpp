/*
 * Sets up what a managed pack install carries: the base gets the question service, staging path
 * and settings, while this class keeps the services, trust flag and ids.
 */
#include "ManagedPackCreationTask.h"

// Complete for the inline createInstance() of the base.
#include "instances/BaseInstance.h"

ManagedPackCreationTask::ManagedPackCreationTask(const PackServices& services,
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
    // Assigned in the body because the member belongs to a base class, which an initializer list
    // cannot reach.
    m_overrideInstanceId = originalInstanceId;
}
