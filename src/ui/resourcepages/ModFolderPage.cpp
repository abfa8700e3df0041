/*
 * Adds to the kind page what mods need: questions about a running game and dependent mods before a
 * delete, a loader check before platform actions, and the export of a mod list. The modal boxes
 * run a nested event loop in which the folder can change or go away. The code therefore asks
 * folderWent() after them, keeps resources as pointers and passes them through stillShown() again
 * before each use. The core mod and nil mod pages reuse all of this with rows of their own, and
 * the core mod page also ties its display to Forge and the game's release date.
 */
#include "ModFolderPage.h"

#include <QMessageBox>

#include "instances/BaseInstance.h"
#include "minecraft/MinecraftInstance.h"
#include "resources/ModFolderModel.h"
#include "resources/ResourceKinds.h"
#include "settings/Setting.h"
#include "settings/SettingsObject.h"
#include "ui/dialogs/ExportToModListDialog.h"
#include "ui/dialogs/InstallLoaderDialog.h"
#include "ui/framework/BasePageContainer.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/resourcedownload/ResourceKindDownloadDialog.h"
#include "ui/widgets/WideBar.h"
#include "versionfiles/VersionFilterData.h"
#include "versionmodel/Component.h"
#include "versionmodel/ComponentUpdateTask.h"
#include "versionmodel/PackProfile.h"

ModFolderPage::ModFolderPage(BaseInstance* instance,
                             ModFolderModel* model,
                             const ResourceDownloadServices* services,
                             QWidget* parent)
    : ModFolderPage(ResourceKinds::mods(),
                    instance,
                    model,
                    services,
                    typedDialogMaker<ResourceDownload::ModDownloadDialog>(model),
                    parent)
{}

ModFolderPage::ModFolderPage(const ResourceKind& kind,
                             BaseInstance* instance,
                             ModFolderModel* model,
                             const ResourceDownloadServices* services,
                             KindDialogMaker ownDialog,
                             QWidget* parent)
    : KindFolderPage(kind, instance, model, services, std::move(ownDialog), parent), m_typedModel(model)
{
    if (services) {
        connect(actionVerifyItemDependencies, &QAction::triggered, this, [this] { updateItems(true); });
        if (SettingsObject* global = instance ? instance->globalSettings() : nullptr) {
            // The setting switches dependencies off, so its value is inverted: true hides the
            // action. This line covers the state at the start, the connection below each later
            // change.
            actionVerifyItemDependencies->setVisible(!global->get("ModDependenciesDisabled").toBool());
            if (const SettingPtr setting = global->getSetting("ModDependenciesDisabled")) {
                connect(setting.get(), &Setting::SettingChanged, this, [this](const Setting&, const QVariant& value) {
                    actionVerifyItemDependencies->setVisible(!value.toBool());
                });
            }
        }
    }
    actionExportMetadata->setToolTip(tr("Export mod's metadata to text."));
    toolBar()->insertActionAfter(actionViewHomepage, actionExportMetadata);
    connect(actionExportMetadata, &QAction::triggered, this, &ModFolderPage::exportModMetadata);
    toolBar()->insertActionAfter(actionViewFolder, actionViewConfigs);
}

// Asks up to two questions before it deletes: one if the game is running, one if other mods need
// those being removed. Cancelling either leaves the folder as it is.
void ModFolderPage::removeItems(const QList<Resource::Ptr>& resources)
{
    if (m_instance && m_instance->isRunning()) {
        QMessageBox* box =
            CustomMessageBox::selectable(this, tr("Confirm Delete"),
                                         tr("If you remove mods while the game is running it may crash your game.\n"
                                            "Are you sure you want to do this?"),
                                         QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        const int answer = box->exec();
        box->deleteLater();
        if (answer != QMessageBox::Yes || folderWent())
            return;
    }
    // Found by asking what disabling the given mods would affect. The result is held as pointers,
    // since the box below stays open while rows may move. With two affected mods the question
    // speaks of 2 mods.
    const QList<Resource::Ptr> affected =
        m_typedModel->heldResources(m_typedModel->getAffectedMods(stillShown(resources), EnableAction::DISABLE));
    if (!affected.isEmpty()) {
        QMessageBox* box = CustomMessageBox::selectable(
            this, tr("Confirm Disable"),
            tr("The mods you are trying to delete are required by %1 mods.\nDo you want to disable them?")
                .arg(affected.size()),
            QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
        const int answer = box->exec();
        box->deleteLater();
        // Cancel gives up the delete as well. No deletes the mods and leaves the dependent ones
        // enabled, while Yes disables those first and then deletes.
        if (answer == QMessageBox::Cancel || folderWent())
            return;
        if (answer == QMessageBox::Yes)
            m_typedModel->setResourceEnabled(stillShown(affected), EnableAction::DISABLE);
    }
    // Looked up again and not reused from above, because the boxes and the disabling may have
    // changed what the folder shows.
    m_typedModel->deleteResources(stillShown(resources));
}

// Lets a platform action run only if the base page allows it and the instance has a mod loader,
// offering to install one when it is missing.
bool ModFolderPage::platformActionAllowed()
{
    if (!ExternalResourcesPage::platformActionAllowed())
        return false;
    auto* game = dynamic_cast<MinecraftInstance*>(m_instance.data());
    if (game && game->getPackProfile()->getModLoaders().has_value())
        return true;
    return !handleNoModLoader();
}

// Returns true when the calling action has to stop, and false only when a loader is present after
// the install dialog. platformActionAllowed() therefore negates the result.
bool ModFolderPage::handleNoModLoader()
{
    const auto answer =
        QMessageBox::question(this, tr("Missing Mod Loader"),
                              tr("You need to install a compatible mod loader before installing mods. Would you like "
                                 "to do so?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    auto* game = dynamic_cast<MinecraftInstance*>(m_instance.data());
    if (answer != QMessageBox::Yes || !game || folderWent())
        return true;
    InstallLoaderDialog dialog(game->getPackProfile(), QString(), this);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Comes before any further use of the container or the profile, as the folder may have gone
    // while the dialog was open.
    if (folderWent())
        return true;
    // Refreshed after a cancelled dialog too. Pages such as the core mod page decide from the
    // component list whether they show.
    if (m_container)
        m_container->refreshContainer();
    if (!accepted)
        return true;
    // An accepted dialog does not prove that a loader is there, so the profile is asked again.
    if (game->getPackProfile()->getModLoaders().has_value())
        return false;
    CustomMessageBox::selectable(this, tr("Error"), tr("No mod loader was installed. Please try again."),
                                 QMessageBox::Warning, QMessageBox::Ok)
        ->show();
    return true;
}

// Takes the loaders from the instance's profile, where the kind page takes the fixed flags of its
// row. An instance that is no MinecraftInstance gives an empty list.
QList<ModPlatform::ModLoaderType> ModFolderPage::updateLoaders() const
{
    auto* game = dynamic_cast<MinecraftInstance*>(m_instance.data());
    return game ? game->getPackProfile()->getModLoadersList() : QList<ModPlatform::ModLoaderType>();
}

void ModFolderPage::exportModMetadata()
{
    QList<Resource::Ptr> mods = m_typedModel->heldResources(sourceSelection().indexes());
    // Nothing selected means that the whole folder is exported.
    if (mods.isEmpty())
        mods = m_typedModel->heldResources();
    // Names are compared with plain `<`, so case counts: "Zoo" comes before "apple".
    std::sort(mods.begin(), mods.end(),
              [](const Resource::Ptr& a, const Resource::Ptr& b) { return a->name() < b->name(); });
    ExportToModListDialog dialog(m_instance ? m_instance->name() : QString(), mods, this);
    dialog.exec();
}

// Passes no dialog maker of its own, so downloads use the dialog over the row. The rest only makes
// the game's release date available to shouldDisplay(), which hides the page until then.
CoreModFolderPage::CoreModFolderPage(BaseInstance* instance,
                                     ModFolderModel* model,
                                     const ResourceDownloadServices* services,
                                     QWidget* parent)
    : ModFolderPage(ResourceKinds::coreMods(), instance, model, services, {}, parent)
{
    auto* game = dynamic_cast<MinecraftInstance*>(instance);
    PackProfile* profile = game ? game->getPackProfile() : nullptr;
    // Without Forge the page is not shown for a Minecraft instance, so the date is not needed.
    if (!profile || !profile->getComponent("net.minecraftforge"))
        return;
    const auto minecraft = profile->getComponent("net.minecraft");
    // The component's data needs no load, so shouldDisplay() can already compare the date.
    if (!minecraft || !minecraft->needsMetaLoad())
        return;
    // The release date decides; it is known once the component list is loaded.
    profile->reload(Net::Mode::Offline);
    if (const auto task = profile->getCurrentTask()) {
        // Connected before the task is started, so that its end is not missed. A task already
        // running is only followed, not started again. The refresh lets the page appear once the
        // date is known.
        connect(task.get(), &Task::finished, this, [this] {
            if (m_container)
                m_container->refreshContainer();
        });
        if (!task->isRunning())
            task->start();
    }
}

// An instance that is no MinecraftInstance always shows the page. Otherwise both components must
// be present and the game's data loaded before the date is looked at.
bool CoreModFolderPage::shouldDisplay() const
{
    auto* game = dynamic_cast<MinecraftInstance*>(m_instance.data());
    if (!game)
        return true;
    PackProfile* profile = game->getPackProfile();
    if (!profile)
        return false;
    const auto forge = profile->getComponent("net.minecraftforge");
    const auto minecraft = profile->getComponent("net.minecraft");
    if (!forge || !minecraft || minecraft->needsMetaLoad())
        return false;
    // The comparison is strict: a version released exactly at the cutoff no longer shows the page.
    return minecraft->getReleaseDateTime() < g_VersionFilterData.coreModCutoffDate;
}

// Differs from the mod page in its row and in the empty maker, which makes downloadDialogMaker()
// fall back to the dialog over the row instead of ModDownloadDialog.
NilModFolderPage::NilModFolderPage(BaseInstance* instance,
                                   ModFolderModel* model,
                                   const ResourceDownloadServices* services,
                                   QWidget* parent)
    : ModFolderPage(ResourceKinds::nilMods(), instance, model, services, {}, parent)
{}
