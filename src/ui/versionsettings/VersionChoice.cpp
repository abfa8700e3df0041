/*
 * Asks the user for a version in a modal dialog and returns the choice, or an empty pointer if the
 * dialog is cancelled or closed. The request's optional parts are applied to the list widget
 * before it is initialised with the list.
 */
#include "VersionChoice.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "ui/widgets/VersionSelectWidget.h"

// A plain dialog around the list widget; the shared version chooser dialog takes its place once it is in.
BaseVersion::Ptr chooseVersion(QWidget* parent, BaseVersionList* list, const VersionChoiceRequest& request)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(request.title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* chooser = new VersionSelectWidget(&dialog);
    layout->addWidget(chooser);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Empty fields of the request skip their setter, so the widget keeps its own defaults.
    if (!request.emptyText.isEmpty())
        chooser->setEmptyString(request.emptyText);
    if (!request.errorText.isEmpty())
        chooser->setEmptyErrorString(request.errorText);
    if (request.filter)
        chooser->setFilter(request.filterRole, request.filter);
    if (!request.currentVersion.isEmpty())
        chooser->setCurrentVersion(request.currentVersion);
    chooser->initialize(list, false);
    dialog.resize(600, 400);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // Must be read before returning: the chooser is a child of the local dialog and is destroyed
    // with it.
    return chooser->selectedVersion();
}
