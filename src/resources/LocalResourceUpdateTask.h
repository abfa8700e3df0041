#pragma once

#include <QDir>

#include "modplatform/ModIndex.h"
#include "modplatform/PlatformRegistry.h"
#include "tasks/Task.h"

// Writes or replaces the packwiz metadata of one resource, from its platform project and chosen version, in the
// update section of the project's platform among `platforms`.
class LocalResourceUpdateTask final : public Task
{
    Q_OBJECT
public:
    LocalResourceUpdateTask(const QDir& indexFolder,
                            const ModPlatform::IndexedPack& project,
                            const ModPlatform::IndexedVersion& version,
                            ModPlatform::PlatformRegistry platforms);

    bool canAbort() const override { return true; }

Q_SIGNALS:
    // Metadata of the same project is in the folder already: its display name and the file it describes. Emitted
    // before anything is written; nothing is deleted here.
    void hasOldResource(QString name, QString fileName);

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    const QDir m_indexFolder;
    ModPlatform::IndexedPack m_project;
    const ModPlatform::IndexedVersion m_version;
    const ModPlatform::PlatformRegistry m_platforms;
    const bool m_indexFolderReady;
};
