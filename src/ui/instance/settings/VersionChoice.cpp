/*
 * Runs a modal version dialog set up from a request, passing on an optional field only when it
 * holds a value, so that the dialog otherwise keeps its own defaults.
 */
#include "VersionChoice.h"

#include "ui/dialogs/VersionSelectDialog.h"
#include "ui/framework/ScreenFit.h"
#include "ui/widgets/VersionSelectWidget.h"

BaseVersion::Ptr chooseVersion(QWidget* parent, BaseVersionList* list, const VersionChoiceRequest& request)
{
    VersionSelectDialog dialog(list, request.title, parent);
    if (!request.emptyText.isEmpty())
        dialog.setEmptyString(request.emptyText);
    if (!request.errorText.isEmpty())
        dialog.setEmptyErrorString(request.errorText);
    if (request.filter)
        dialog.versionWidget()->setFilter(request.filterRole, request.filter);
    if (!request.currentVersion.isEmpty())
        dialog.setCurrentVersion(request.currentVersion);
    // Column 0 is a valid choice, so a negative number has to stand for none.
    if (request.stretchColumn >= 0)
        dialog.setResizeOn(request.stretchColumn);
    if (request.size.isValid())
        ScreenFit::resizeToFit(&dialog, request.size);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedVersion();
}
