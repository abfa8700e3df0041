#include "ModFolderPage.h"

#include <QMessageBox>

#include "instances/BaseInstance.h"
#include "minecraft/MinecraftInstance.h"
#include "resources/ModFolderModel.h"
#include "ui/dialogs/CustomMessageBox.h"
#include "ui/framework/BasePageContainer.h"
#include "ui/resourcepages/InfoFrame.h"
#include "ui/widgets/WideBar.h"
#include "versionfiles/VersionFilterData.h"
#include "versionmodel/Component.h"
#include "versionmodel/ComponentUpdateTask.h"
#include "versionmodel/PackProfile.h"

ModFolderPage::ModFolderPage(BaseInstance* instance, ModFolderModel* model, QWidget* parent)
    : ExternalResourcesPage(instance, model, parent), m_typedModel(model)
{
    placeResetMetadataAction();
    connect(actionResetItemMetadata, &QAction::triggered, this, &ModFolderPage::deleteModMetadata);
    actionViewHomepage->setToolTip(tr("View the homepages of all selected mods."));
    toolBar()->insertActionAfter(actionViewFolder, actionViewConfigs);
}

QString ModFolderPage::displayName() const
{
    return tr("Mods");
}

void ModFolderPage::updateFrame(const QModelIndex& current, const QModelIndex&)
{
    const QModelIndex source = m_proxyModel->mapToSource(current);
    if (m_typedModel->validateIndex(source))
        infoFrame()->updateWithMod(static_cast<const Mod&>(m_typedModel->at(source.row())));
}

void ModFolderPage::removeItems(const QItemSelection& selection)
{
    if (m_instance && m_instance->isRunning()) {
        QMessageBox* box =
            CustomMessageBox::selectable(this, tr("Confirm Delete"),
                                         tr("If you remove mods while the game is running it may crash your game.\n"
                                            "Are you sure you want to do this?"),
                                         QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        const int answer = box->exec();
        box->deleteLater();
        if (answer != QMessageBox::Yes)
            return;
    }
    const QModelIndexList indexes = selection.indexes();
    const QModelIndexList affected = m_typedModel->getAffectedMods(indexes, EnableAction::DISABLE);
    if (!affected.isEmpty()) {
        QMessageBox* box = CustomMessageBox::selectable(
            this, tr("Confirm Disable"),
            tr("The mods you are trying to delete are required by %1 mods.\nDo you want to disable them?")
                .arg(affected.size()),
            QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
        const int answer = box->exec();
        box->deleteLater();
        if (answer == QMessageBox::Cancel)
            return;
        if (answer == QMessageBox::Yes)
            m_typedModel->setResourceEnabled(affected, EnableAction::DISABLE);
    }
    m_typedModel->deleteResources(indexes);
}

void ModFolderPage::deleteModMetadata()
{
    resetSelectedMetadata(tr("You are about to remove the metadata for %1 mods.\nAre you sure?"));
}

CoreModFolderPage::CoreModFolderPage(BaseInstance* instance, ModFolderModel* model, QWidget* parent)
    : ModFolderPage(instance, model, parent)
{
    auto* game = dynamic_cast<MinecraftInstance*>(instance);
    PackProfile* profile = game ? game->getPackProfile() : nullptr;
    if (!profile || !profile->getComponent("net.minecraftforge"))
        return;
    const auto minecraft = profile->getComponent("net.minecraft");
    if (!minecraft || !minecraft->needsMetaLoad())
        return;
    // The release date decides; it is known once the component list is loaded.
    profile->reload(Net::Mode::Offline);
    if (const auto task = profile->getCurrentTask()) {
        connect(task.get(), &Task::finished, this, [this] {
            if (m_container)
                m_container->refreshContainer();
        });
        if (!task->isRunning())
            task->start();
    }
}

QString CoreModFolderPage::displayName() const
{
    return tr("Core Mods");
}

bool CoreModFolderPage::shouldDisplay() const
{
    auto* game = dynamic_cast<MinecraftInstance*>(m_instance);
    if (!game)
        return true;
    PackProfile* profile = game->getPackProfile();
    if (!profile)
        return false;
    const auto forge = profile->getComponent("net.minecraftforge");
    const auto minecraft = profile->getComponent("net.minecraft");
    if (!forge || !minecraft || minecraft->needsMetaLoad())
        return false;
    return minecraft->getReleaseDateTime() < g_VersionFilterData.coreModCutoffDate;
}

NilModFolderPage::NilModFolderPage(BaseInstance* instance, ModFolderModel* model, QWidget* parent)
    : ModFolderPage(instance, model, parent)
{}

QString NilModFolderPage::displayName() const
{
    return tr("Nilmods");
}

bool NilModFolderPage::shouldDisplay() const
{
    return m_typedModel->dir().exists();
}
