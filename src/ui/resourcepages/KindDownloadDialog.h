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

// Empty when the platforms offer no downloads of the kind into `model`.
KindDialogMaker downloadDialogMaker(const ResourceKind& kind, ResourceFolderModel* model);
