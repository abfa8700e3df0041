#include "KindDownloadDialog.h"

#include "resources/DataPackFolderModel.h"
#include "resources/ModFolderModel.h"
#include "resources/ResourcePackFolderModel.h"
#include "resources/ShaderPackFolderModel.h"
#include "resources/TexturePackFolderModel.h"
#include "ui/resourcedownload/ResourceDownloadDialogs.h"

namespace {
using Kind = ModPlatform::ResourceType;

template <typename Dialog, typename Model>
KindDialogMaker maker(ResourceFolderModel* model)
{
    auto* typed = dynamic_cast<Model*>(model);
    if (!typed)
        return {};
    return [typed](QWidget* parent, BaseInstance* instance, const ResourceDownloadServices& services,
                   bool suppressInitialSearch) -> ResourceDownload::ResourceDownloadDialog* {
        return new Dialog(parent, typed, instance, services, suppressInitialSearch);
    };
}
}  // namespace

KindDialogMaker downloadDialogMaker(const ResourceKind& kind, ResourceFolderModel* model)
{
    using namespace ResourceDownload;
    if (kind.download.searchType == Kind::Unknown)
        return {};
    switch (kind.type) {
        case Kind::Mod:
            return maker<ModDownloadDialog, ModFolderModel>(model);
        case Kind::ResourcePack:
            return maker<ResourcePackDownloadDialog, ResourcePackFolderModel>(model);
        case Kind::TexturePack:
            return maker<TexturePackDownloadDialog, TexturePackFolderModel>(model);
        case Kind::ShaderPack:
            return maker<ShaderPackDownloadDialog, ShaderPackFolderModel>(model);
        case Kind::DataPack:
            return maker<DataPackDownloadDialog, DataPackFolderModel>(model);
        default:
            return {};
    }
}
