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

// The dialogs of the built-in kinds, each into its own folder model. Each is a class with its own meta-object,
// so that a cast or a search for one finds that kind's dialog and no other.
class ModDownloadDialog final : public ResourceKindDownloadDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModDownloadDialog)
public:
    ModDownloadDialog(QWidget* parent,
                      ModFolderModel* folder,
                      BaseInstance* instance,
                      const ResourceDownloadServices& services,
                      bool suppressInitialSearch = false)
        : ResourceKindDownloadDialog(parent, ResourceKinds::mods(), folder, instance, services, suppressInitialSearch)
    {}
};

class ResourcePackDownloadDialog final : public ResourceKindDownloadDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResourcePackDownloadDialog)
public:
    ResourcePackDownloadDialog(QWidget* parent,
                               ResourcePackFolderModel* folder,
                               BaseInstance* instance,
                               const ResourceDownloadServices& services,
                               bool suppressInitialSearch = false)
        : ResourceKindDownloadDialog(parent,
                                     ResourceKinds::resourcePacks(),
                                     folder,
                                     instance,
                                     services,
                                     suppressInitialSearch)
    {}
};

class TexturePackDownloadDialog final : public ResourceKindDownloadDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TexturePackDownloadDialog)
public:
    TexturePackDownloadDialog(QWidget* parent,
                              TexturePackFolderModel* folder,
                              BaseInstance* instance,
                              const ResourceDownloadServices& services,
                              bool suppressInitialSearch = false)
        : ResourceKindDownloadDialog(parent,
                                     ResourceKinds::texturePacks(),
                                     folder,
                                     instance,
                                     services,
                                     suppressInitialSearch)
    {}
};

class ShaderPackDownloadDialog final : public ResourceKindDownloadDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShaderPackDownloadDialog)
public:
    ShaderPackDownloadDialog(QWidget* parent,
                             ShaderPackFolderModel* folder,
                             BaseInstance* instance,
                             const ResourceDownloadServices& services,
                             bool suppressInitialSearch = false)
        : ResourceKindDownloadDialog(parent,
                                     ResourceKinds::shaderPacks(),
                                     folder,
                                     instance,
                                     services,
                                     suppressInitialSearch)
    {}
};

class DataPackDownloadDialog final : public ResourceKindDownloadDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataPackDownloadDialog)
public:
    DataPackDownloadDialog(QWidget* parent,
                           DataPackFolderModel* folder,
                           BaseInstance* instance,
                           const ResourceDownloadServices& services,
                           bool suppressInitialSearch = false)
        : ResourceKindDownloadDialog(parent,
                                     ResourceKinds::dataPacks(),
                                     folder,
                                     instance,
                                     services,
                                     suppressInitialSearch)
    {}
};

}  // namespace ResourceDownload
