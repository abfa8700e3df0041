#pragma once

#include <functional>

#include "resources/ResourceKind.h"
#include "ui/resourcedownload/ResourceDownloadServices.h"

class BaseInstance;
class QWidget;
class ResourceFolderModel;
namespace ResourceDownload {
class ResourceDownloadDialog;
}  // namespace ResourceDownload

// Makes a download dialog of a kind into one folder model, with `parent` as parent.
using KindDialogMaker =
    std::function<ResourceDownload::ResourceDownloadDialog*(QWidget* parent,
                                                            BaseInstance* instance,
                                                            const ResourceDownloadServices& services,
                                                            bool suppressInitialSearch)>;

// Empty for a kind without download filters or without a model; else `own` when given, the dialog of a page class of
// its own, and the dialog over the row otherwise.
KindDialogMaker downloadDialogMaker(const ResourceKind& kind, ResourceFolderModel* model, KindDialogMaker own = {});

// The dialog class `Dialog` of a page class of its own, over the folder model class the dialog takes.
template <typename Dialog, typename Folder>
KindDialogMaker typedDialogMaker(Folder* folder)
{
    return [folder](QWidget* parent, BaseInstance* instance, const ResourceDownloadServices& services,
                    bool suppressInitialSearch) -> ResourceDownload::ResourceDownloadDialog* {
        return new Dialog(parent, folder, instance, services, suppressInitialSearch);
    };
}
