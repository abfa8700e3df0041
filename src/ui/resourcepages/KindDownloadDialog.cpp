#include "KindDownloadDialog.h"

#include "ui/resourcedownload/ResourceKindDownloadDialog.h"

namespace {
using ResourceDownload::ResourceDownloadDialog;

// The built-in kind's own dialog class when the kind and the model are of that row; null otherwise. Kinds are
// matched by id: a page holds a copy of its kind.
template <typename Dialog, typename Folder>
ResourceDownloadDialog* typedDialog(const ResourceKind& kind,
                                    const ResourceKind& row,
                                    ResourceFolderModel* model,
                                    QWidget* parent,
                                    BaseInstance* instance,
                                    const ResourceDownloadServices& services,
                                    bool suppressInitialSearch)
{
    auto* folder = qobject_cast<Folder*>(model);
    if (kind.id != row.id || !folder)
        return nullptr;
    return new Dialog(parent, folder, instance, services, suppressInitialSearch);
}

ResourceDownloadDialog* makeDialog(const ResourceKind& kind,
                                   ResourceFolderModel* model,
                                   QWidget* parent,
                                   BaseInstance* instance,
                                   const ResourceDownloadServices& services,
                                   bool suppressInitialSearch)
{
    using namespace ResourceDownload;
    using Maker = ResourceDownloadDialog* (*)(const ResourceKind&, const ResourceKind&, ResourceFolderModel*, QWidget*,
                                              BaseInstance*, const ResourceDownloadServices&, bool);
    const std::pair<const ResourceKind&, Maker> builtIn[] = {
        {ResourceKinds::mods(), &typedDialog<ModDownloadDialog, ModFolderModel>},
        {ResourceKinds::resourcePacks(), &typedDialog<ResourcePackDownloadDialog, ResourcePackFolderModel>},
        {ResourceKinds::texturePacks(), &typedDialog<TexturePackDownloadDialog, TexturePackFolderModel>},
        {ResourceKinds::shaderPacks(), &typedDialog<ShaderPackDownloadDialog, ShaderPackFolderModel>},
        {ResourceKinds::dataPacks(), &typedDialog<DataPackDownloadDialog, DataPackFolderModel>},
    };
    for (const auto& [row, make] : builtIn) {
        if (ResourceDownloadDialog* dialog = make(kind, row, model, parent, instance, services, suppressInitialSearch))
            return dialog;
    }
    return new ResourceKindDownloadDialog(parent, kind, model, instance, services, suppressInitialSearch);
}
}  // namespace

KindDialogMaker downloadDialogMaker(const ResourceKind& kind, ResourceFolderModel* model)
{
    if (kind.download.searchType == ModPlatform::ResourceType::Unknown || !model)
        return {};
    return [&kind, model](QWidget* parent, BaseInstance* instance, const ResourceDownloadServices& services,
                          bool suppressInitialSearch) {
        return makeDialog(kind, model, parent, instance, services, suppressInitialSearch);
    };
}
