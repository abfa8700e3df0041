/*
 * Chooses how a kind's download dialog is made: not at all, by the page's own maker, or
 * generically from the row.
 */
#include "KindDownloadDialog.h"

#include "ui/resourcedownload/ResourceKindDownloadDialog.h"

KindDialogMaker downloadDialogMaker(const ResourceKind& kind, ResourceFolderModel* model, KindDialogMaker own)
{
    if (kind.download.searchType == ModPlatform::ResourceType::Unknown || !model)
        return {};
    if (own)
        return own;
    // The row is captured by reference and has to outlive the maker; KindFolderPage passes its
    // member copy for that reason.
    return [&kind, model](QWidget* parent, BaseInstance* instance, const ResourceDownloadServices& services,
                          bool suppressInitialSearch) -> ResourceDownload::ResourceDownloadDialog* {
        return new ResourceDownload::ResourceKindDownloadDialog(parent, kind, model, instance, services,
                                                                suppressInitialSearch);
    };
}
