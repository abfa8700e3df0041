#pragma once

#include <QString>

#include "instances/InstanceCreationTask.h"
#include "modpacks/PackServices.h"

// What the installs of a platform's extracted pack share: the services they work with, whether the pack
// comes from the platform itself, and the pack and version ids the instance is then managed by.
class ManagedPackCreationTask : public InstanceCreationTask
{
public:
    bool trustedSource() const { return m_trustedSource; }
    QString managedId() const { return m_managedId; }
    QString managedVersionId() const { return m_managedVersionId; }

protected:
    // `originalInstanceId` names the instance an update replaces; empty for a new one.
    ManagedPackCreationTask(const PackServices& services,
                            const QString& stagingPath,
                            SettingsObject* globalSettings,
                            bool trustedSource,
                            const QString& managedId,
                            const QString& managedVersionId,
                            const QString& originalInstanceId);

    PackServices m_services;
    bool m_trustedSource;
    QString m_managedId;
    QString m_managedVersionId;
};
