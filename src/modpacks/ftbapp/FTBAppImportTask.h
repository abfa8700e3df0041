#pragma once

#include <QVariant>
#include <utility>

#include "filesystem/FileCopy.h"
#include "instances/InstanceTask.h"
#include "modpacks/PackServices.h"
#include "modpacks/ftbapp/FTBAppInstance.h"
#include "tasks/PoolWork.h"

namespace FTBImportAPP {

// Makes a launcher instance of an FTB App instance: copies its whole folder into the game folder on the
// thread pool, then writes the settings (play time, Java arguments) and the components from the record.
// The new instance is an ordinary one, not tied to the FTB pack.
class PackInstallTask final : public InstanceTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PackInstallTask)
public:
    // The services outlive the task.
    PackInstallTask(const PackServices& services, const Modpack& pack);
    ~PackInstallTask() override;

    const Modpack& pack() const { return m_pack; }
    // Runs the copy's parts side by side, its walk's too, which names the links to folders that are not copied;
    // the work pool's runner unless set.
    void setCopyRunner(FS::copy::PartRunner runner) { m_copyRunner = std::move(runner); }
    // Replaces the plain sync of the copied files, so a test can see what reaches the disk before the copy
    // counts as done; before start.
    void setCopiedFilesSync(FS::copy::CopiedFilesSync sync) { m_copiedFilesSync = std::move(sync); }

protected:
    void executeTask() override;

private:
    // `folderLook`: the staged instance's game folder, looked at on the pool after the copy.
    void copySettings(const QVariant& folderLook);

    PackServices m_services;
    Modpack m_pack;
    FS::copy::PartRunner m_copyRunner = runInPartsOnWorkPool;
    FS::copy::CopiedFilesSync m_copiedFilesSync;
    // The copy writes into the staging folder only; a task that goes leaves it to end alone there, holding the
    // folder's queue so that its removal comes after.
    PoolWork m_work{this};
};

}  // namespace FTBImportAPP
