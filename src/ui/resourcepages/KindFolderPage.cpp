/*
 * Turns a kind's row into a working folder page by feeding the row's texts, file filter and
 * download settings into the actions of ExternalResourcesPage. The public constructor delegates to
 * the protected one, which sets up downloads and updates only when services are given and the row
 * yields a dialog maker. Whether the page shows depends on the instance's traits and, for rows
 * that ask for it, on the folder the model has found; for those the constructor starts a load and
 * refreshes the container when the finding changes.
 */
#include "KindFolderPage.h"

#include "instances/BaseInstance.h"
#include "resources/Mod.h"
#include "resources/ResourceFolderModel.h"
#include "resources/packs/ResourcePack.h"
#include "resources/packs/TexturePack.h"
#include "ui/framework/BasePageContainer.h"
#include "ui/framework/InfoFrame.h"

KindFolderPage::KindFolderPage(const ResourceKind& kind,
                               BaseInstance* instance,
                               ResourceFolderModel* model,
                               const ResourceDownloadServices* services,
                               QWidget* parent)
    : KindFolderPage(kind, instance, model, services, {}, parent)
{}

KindFolderPage::KindFolderPage(const ResourceKind& kind,
                               BaseInstance* instance,
                               ResourceFolderModel* model,
                               const ResourceDownloadServices* services,
                               KindDialogMaker ownDialog,
                               QWidget* parent)
    : ExternalResourcesPage(instance, model, parent), m_kind(kind)
{
    const ResourceKind::Page& texts = m_kind.page;
    fileDialogFilter = m_kind.fileFilter.text();
    placeResetMetadataAction();
    // Made from the member and not from the `kind` parameter, because the maker may keep a
    // reference to the row for as long as the page can open dialogs.
    const KindDialogMaker makeDialog = downloadDialogMaker(m_kind, model, std::move(ownDialog));
    if (services && makeDialog) {
        // The lambda holds its own copy of the services struct, so a later click does not depend
        // on the caller's pointer.
        setupDownloads(texts.download.text(), texts.downloadToolTip.text(), texts.changeVersionToolTip.text(),
                       texts.metadataDisabled.text(), texts.downloadRun.text(),
                       [this, makeDialog, services = *services](bool suppressInitialSearch) {
                           return makeDialog(this, m_instance, services, suppressInitialSearch);
                       });
        QList<QAction*> extraEntries;
        if (texts.verifiesDependencies)
            extraEntries.append(actionVerifyItemDependencies);
        setupUpdates({texts.updateToolTip.text(), texts.metadataDisabled.text(), texts.runningQuestion.text(),
                      texts.updaterAborted.text(), texts.selectionUpToDate.text(), texts.folderUpToDate.text(),
                      texts.updateRun.text()},
                     texts.updateMenuCheck.text(), extraEntries, *services->platforms);
        // Records of every offered platform read back, not only the built-in ones'.
        model->setPlatforms(services->platforms);
    }
    connect(actionResetItemMetadata, &QAction::triggered, this, &KindFolderPage::deleteItemMetadata);
    if (m_kind.page.needsFolder) {
        // Whether the folder is there is the load's to tell: the page list shows the page once it is.
        connect(model, &ResourceFolderModel::folderFoundChanged, this, [this] {
            // The load may end before the page has been put into a container.
            if (m_container)
                m_container->refreshContainer();
        });
        // Started after the connection above, so that a change reported during the load is not
        // missed.
        model->update();
    }
    if (!texts.homepageToolTip.isEmpty())
        actionViewHomepage->setToolTip(texts.homepageToolTip.text());
}

bool KindFolderPage::shouldDisplay() const
{
    // Without an instance the trait set is empty: one required trait then hides the page, and
    // excluded traits hide nothing.
    const QSet<QString> traits = m_instance ? m_instance->traits() : QSet<QString>();
    // All required traits must be present, but a single excluded one is enough to hide the page.
    // With {a, b} required and only {a} present, the page stays hidden.
    for (const QString& trait : m_kind.page.requiredTraits) {
        if (!traits.contains(trait))
            return false;
    }
    for (const QString& trait : m_kind.page.excludedTraits) {
        if (traits.contains(trait))
            return false;
    }
    return !m_kind.page.needsFolder || m_model->folderFound();
}

void KindFolderPage::updateFrame(const QModelIndex& current, const QModelIndex&)
{
    const QModelIndex source = m_proxyModel->mapToSource(current);
    // With no current row the index is invalid, and the frame keeps what it showed last.
    if (!m_model->validateIndex(source))
        return;
    Resource& resource = m_model->at(source.row());
    // The resource pack is a data pack too, so it is asked for first.
    if (auto* mod = dynamic_cast<Mod*>(&resource))
        infoFrame()->updateWithMod(*mod);
    else if (auto* resourcePack = dynamic_cast<ResourcePack*>(&resource))
        infoFrame()->updateWithResourcePack(*resourcePack);
    else if (auto* dataPack = dynamic_cast<DataPack*>(&resource))
        infoFrame()->updateWithDataPack(*dataPack);
    else if (auto* texturePack = dynamic_cast<TexturePack*>(&resource))
        infoFrame()->updateWithTexturePack(*texturePack);
    else
        infoFrame()->updateWithResource(resource);
}

void KindFolderPage::deleteItemMetadata()
{
    resetSelectedMetadata(m_kind.page.resetMetadataQuestion.text());
}

QList<ModPlatform::ModLoaderType> KindFolderPage::updateLoaders() const
{
    QList<ModPlatform::ModLoaderType> loaders;
    // Splits the row's combined flags into single loaders, lowest bit first. A flag value of 10
    // has bits 1 and 3 set and gives the loaders with the values 2 and 8. A flag above bit 15
    // would not be listed.
    for (int bit = 0; bit < 16; ++bit) {
        const auto loader = static_cast<ModPlatform::ModLoaderType>(1 << bit);
        if (m_kind.download.loaders.testFlag(loader))
            loaders.append(loader);
    }
    return loaders;
}
