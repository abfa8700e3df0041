/*
 * Turns one FTB App instance into a staged launcher instance in two stages. executeTask() copies
 * the instance folder into "minecraft" below the staging folder on the pool and returns at once;
 * the handler of that run then calls copySettings(), which writes the settings and components from
 * the record the task was given. The handler must come second because the instance it builds takes
 * over the look at the copied folder. The task ends exactly once, by emitFailed() before or after
 * the copy, or by emitSucceeded() at the end of copySettings().
 */
#include "FTBAppImportTask.h"

#include <QDir>
#include <QScopeGuard>
#include <utility>

#include "filesystem/FileCopy.h"
#include "filesystem/PathUtils.h"
#include "minecraft/MinecraftInstance.h"
#include "modpacks/ModpackLogging.h"
#include "settings/INISettingsObject.h"
#include "tasks/SerialPoolQueue.h"
#include "versionmodel/PackProfile.h"

namespace {
// What the pool run hands back by value, so the handler needs no further disk access to report on
// the copy.
struct CopyOutcome
{
    bool copied = false;
    QStringList linkedFolders;
    QStringList filesLeadingOut;
    QVariant folderLook;
};
}  // namespace

namespace FTBImportAPP {

PackInstallTask::PackInstallTask(const PackServices& services, const Modpack& pack) : m_services(services), m_pack(pack)
{}

PackInstallTask::~PackInstallTask() = default;

void PackInstallTask::executeTask()
{
    setStatus(tr("Copying files..."));
    setAbortable(false);
    setProgress(1, 2);
    // Checked before any file is copied: copySettings() dereferences both pointers without asking
    // again.
    if (!m_services.net || !m_services.metadata) {
        emitFailed(tr("The instance cannot be imported without the network and metadata services."));
        return;
    }
    const QString source = m_pack.path;
    const QString destination = FS::PathCombine(stagingPath(), "minecraft");
    // The run captures values only, never the task, so it can go on after the task is gone. The
    // hold on the staging folder's queue is taken here, before the run starts, so a removal queued
    // later waits for it.
    m_work.start(
        [source, destination, staging = stagingPath(), runner = m_copyRunner, sync = m_copiedFilesSync,
         held = SerialPoolQueue::ofFolder(stagingPath()).hold()](std::stop_token, PoolReporter&) mutable {
            // Lets go of the queue on a return and on an exception alike; a hold that stayed would
            // keep back the folder's removal.
            const auto writing = qScopeGuard([&held] { held.letGo(); });
            // Side by side: an FTB App instance is thousands of small files.
            FS::copy copy(source, destination);
            copy.copyFilesInParts(runner);
            copy.keepInsideSource();
            // The commit only renames the staged folder into the instances folder: the copy is on disk before.
            copy.syncCopies(sync);
            const bool copied = copy();
            return CopyOutcome{copied, copy.folderLinksPassed(), copy.leftOutPaths(),
                               MinecraftInstance::folderLookAt(staging)};
        },
        [this](const PoolOutcome<CopyOutcome>& outcome) {
            // An exception only adds its text to the log here; the next check is what fails the
            // task.
            if (outcome.end == PoolEnd::Threw)
                qCCritical(modpackLogC) << "FTB App instance copy stopped by an error:" << outcome.error;
            // The value counts only when the run returned, so the end is tested before `copied`.
            if (outcome.end != PoolEnd::Returned || !outcome.value.copied) {
                emitFailed(tr("Instance folder copy failed."));
                return;
            }
            // Links passed over do not fail the import; the player is only told which ones are
            // absent from the new instance.
            for (const QString& folder : outcome.value.linkedFolders)
                logWarning(tr("The folder %1 of the FTB App instance is a link and was not copied.").arg(folder));
            for (const QString& file : outcome.value.filesLeadingOut)
                logWarning(tr("The file %1 of the FTB App instance is a link leading out of it and was not copied.")
                               .arg(file));
            copySettings(outcome.value.folderLook);
        });
}

void PackInstallTask::copySettings(const QVariant& folderLook)
{
    setStatus(tr("Copying settings..."));
    setProgress(2, 2);
    {
        // The staging folder is new: there is no settings file to read yet.
        auto settingsObject =
            std::make_unique<INISettingsObject>(FS::PathCombine(stagingPath(), "instance.cfg"), INIFile());
        // Holds back saving until resumeSave() below, so the many values set in between are not
        // each written on their own.
        settingsObject->suspendSave();
        MinecraftInstance instance(m_globalSettings, std::move(settingsObject), stagingPath(), *m_services.net,
                                   *m_services.metadata, nullptr);
        instance.takeFolderLook(folderLook);
        SettingsObject* settings = instance.settings();
        settings->set("InstanceType", "OneSix");
        // Milliseconds become whole seconds, the rest dropped: 5400999 gives 5400.
        settings->set("totalTimePlayed", m_pack.totalPlayTime / 1000);
        // The record keeps whatever JSON value stood there. A list or object has no text form and
        // turns into an empty string, which counts as no arguments and leaves both Java settings
        // alone.
        const QString jvmArgs = m_pack.jvmArgs.isValid() ? m_pack.jvmArgs.toString() : QString();
        if (!jvmArgs.isEmpty()) {
            settings->set("OverrideJavaArgs", true);
            settings->set("JvmArgs", jvmArgs);
        }

        PackProfile* components = instance.getPackProfile();
        components->buildingFromScratch();
        components->setComponentVersion("net.minecraft", m_pack.mcVersion, true);
        // Without a loader only the "net.minecraft" component is set, which makes a plain
        // Minecraft instance.
        if (m_pack.loaderType) {
            switch (*m_pack.loaderType) {
                case ModPlatform::NeoForge:
                    components->setComponentVersion("net.neoforged", m_pack.loaderVersion, true);
                    break;
                case ModPlatform::Forge:
                    components->setComponentVersion("net.minecraftforge", m_pack.loaderVersion, true);
                    break;
                case ModPlatform::Fabric:
                    components->setComponentVersion("net.fabricmc.fabric-loader", m_pack.loaderVersion, true);
                    break;
                case ModPlatform::Quilt:
                    components->setComponentVersion("org.quiltmc.quilt-loader", m_pack.loaderVersion, true);
                    break;
                // Not reached by records from parseDirectory(), which knows just the four loaders
                // above.
                default:
                    break;
            }
        }
        components->saveNow();

        instance.setName(name());
        // Only the default key is replaced; an icon chosen for the import stays.
        if (m_iconKey == "default")
            m_iconKey = "ftb_logo";
        instance.setIconKey(m_iconKey);
        settings->resumeSave();
    }
    // Comes after the block, so the instance and its settings object are destroyed before anyone
    // hears of the success and acts on the staged folder.
    emitSucceeded();
}

}  // namespace FTBImportAPP
