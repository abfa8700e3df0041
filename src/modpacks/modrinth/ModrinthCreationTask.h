#pragma once

#include <QString>

#include "instances/InstanceCreationTask.h"
#include "modpacks/PackServices.h"

class BaseInstance;

// Creates an instance from an extracted Modrinth pack, or updates the instance an earlier version of the pack
// made.
class ModrinthCreationTask final : public InstanceCreationTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModrinthCreationTask)
public:
    ModrinthCreationTask(const PackServices& services,
                         const QString& stagingPath,
                         SettingsObject* globalSettings,
                         bool trustedSource,
                         const QString& managedId,
                         const QString& managedVersionId = {},
                         const QString& originalInstanceId = {});
    ~ModrinthCreationTask() override;

    bool trustedSource() const { return m_trustedSource; }
    QString managedId() const { return m_managedId; }
    QString managedVersionId() const { return m_managedVersionId; }

protected:
    std::unique_ptr<BaseInstance> createInstance() override;

private:
    PackServices m_services;
    bool m_trustedSource;
    QString m_managedId;
    QString m_managedVersionId;
};
