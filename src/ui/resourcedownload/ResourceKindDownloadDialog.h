#pragma once

#include "ResourceDownloadDialog.h"
#include "ResourceDownloadServices.h"
#include "resources/DataPackFolderModel.h"
#include "resources/ModFolderModel.h"
#include "resources/ResourceKind.h"
#include "resources/ResourceKinds.h"
#include "resources/ResourcePackFolderModel.h"
#include "resources/ShaderPackFolderModel.h"
#include "resources/TexturePackFolderModel.h"

class BaseInstance;

namespace ResourceDownload {

// The download dialog of one kind of resource folder: a page per registered platform that has what it needs (a
// key) and, for mods, serves the instance's loaders. Its texts and saved geometry come from the kind's row. The
// folder pages create it; `suppressInitialSearch` is for a change of version (setResourceMetadata), where the
// pages must not run their first search.
class ResourceKindDownloadDialog : public ResourceDownloadDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResourceKindDownloadDialog)
public:
    // The kind must outlive the dialog.
    ResourceKindDownloadDialog(QWidget* parent,
                               const ResourceKind& kind,
                               ResourceFolderModel* folder,
                               BaseInstance* instance,
                               const ResourceDownloadServices& services,
                               bool suppressInitialSearch = false);

    QString resourcesString() const override { return m_kind.download.resourcesName.text(); }
    QString geometrySaveKey() const override { return m_kind.download.geometrySetting; }
    QList<BasePage*> getPages() override;
    // Mods only, and none while "ModDependenciesDisabled" is on.
    shared_qobject_ptr<GetModDependenciesTask> getModDependenciesTask() override;

protected:
    const ModPlatform::PlatformRegistry& platforms() const override;

private:
    bool isForMods() const { return m_kind.download.searchType == ModPlatform::ResourceType::Mod; }

    const ResourceKind& m_kind;
    BaseInstance* m_instance;
    ResourceDownloadServices m_services;
};

// The dialog of a built-in kind into its own folder model, under the kind's own class name.
template <const ResourceKind& (*Row)(), typename Folder>
class KindDownloadDialogOf final : public ResourceKindDownloadDialog
{
public:
    KindDownloadDialogOf(QWidget* parent,
                         Folder* folder,
                         BaseInstance* instance,
                         const ResourceDownloadServices& services,
                         bool suppressInitialSearch = false)
        : ResourceKindDownloadDialog(parent, Row(), folder, instance, services, suppressInitialSearch)
    {}
};

using ModDownloadDialog = KindDownloadDialogOf<ResourceKinds::mods, ModFolderModel>;
using ResourcePackDownloadDialog = KindDownloadDialogOf<ResourceKinds::resourcePacks, ResourcePackFolderModel>;
using TexturePackDownloadDialog = KindDownloadDialogOf<ResourceKinds::texturePacks, TexturePackFolderModel>;
using ShaderPackDownloadDialog = KindDownloadDialogOf<ResourceKinds::shaderPacks, ShaderPackFolderModel>;
using DataPackDownloadDialog = KindDownloadDialogOf<ResourceKinds::dataPacks, DataPackFolderModel>;

}  // namespace ResourceDownload
