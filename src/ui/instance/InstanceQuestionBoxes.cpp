/*
 * Puts each installer question into a dialog, blocks in its event loop until it is answered and
 * turns the outcome into the return value. Simple questions share one box builder; trusting files
 * and picking optional files use dialogs of their own. Declining gives the result that changes
 * least: cancel, keep, false or no value. Other events of the program still run while a question
 * is open.
 */
#include "InstanceQuestionBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

#include "ui/dialogs/OptionalModDialog.h"
#include "ui/dialogs/UntrustedModsDialog.h"

namespace {
// The caller owns the box through the unique_ptr although it has a Qt parent too, so it is
// destroyed when the asking method returns.
std::unique_ptr<QMessageBox> selectableQuestionBox(QWidget* parent,
                                                   const QString& title,
                                                   const QString& text,
                                                   QMessageBox::Icon icon,
                                                   QMessageBox::StandardButtons buttons)
{
    auto box = std::make_unique<QMessageBox>(icon, title, text, buttons, parent);
    box->setDefaultButton(QMessageBox::NoButton);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    return box;
}
}  // namespace

UpdateChoice InstanceQuestionBoxes::askIfShouldUpdate(const QString& versionText)
{
    // The version text lands directly after the word "modpack", so it has to bring its own leading
    // space or be empty.
    auto box = selectableQuestionBox(
        QApplication::activeWindow(), tr("Similar modpack was found!"),
        tr("One or more of your instances are from this same modpack%1. Do you want to create a "
           "separate instance, or update the existing one?\n\nNOTE: Make sure you made a backup of your "
           "important instance data before updating, as worlds can be corrupted and some configuration "
           "may be lost (due to pack overrides).")
            .arg(versionText),
        QMessageBox::Information, QMessageBox::Cancel);
    QAbstractButton* update = box->addButton(tr("Update existing instance"), QMessageBox::AcceptRole);
    QAbstractButton* createNew = box->addButton(tr("Create new instance"), QMessageBox::ResetRole);
    box->exec();
    // Buttons added with a text have no StandardButton value, so the answer is told by comparing
    // pointers; the Cancel button matches neither and falls through to the last return.
    QAbstractButton* clicked = box->clickedButton();
    if (clicked == update)
        return UpdateChoice::UpdateExisting;
    if (clicked == createNew)
        return UpdateChoice::CreateNew;
    return UpdateChoice::Cancel;
}

DeleteSavesChoice InstanceQuestionBoxes::askIfShouldDeleteSaves()
{
    auto box = selectableQuestionBox(
        QApplication::activeWindow(), tr("Delete Existing Save Files"),
        tr("An earlier version of this mod pack installed save files.\nWould you like to remove those "
           "existing saves as part of this update?"),
        QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
    // Only an explicit Yes deletes; any other outcome keeps the saves.
    return box->exec() == QMessageBox::Yes ? DeleteSavesChoice::Delete : DeleteSavesChoice::Keep;
}

bool InstanceQuestionBoxes::askForChangingInstanceName(const QString& oldName, const QString& newName)
{
    // Both names go into one arg call, so a "%2" inside the old name stays text; chained calls
    // would replace it with the new name.
    auto box = selectableQuestionBox(QApplication::activeWindow(), tr("Change instance name"),
                                     tr("The instance's name seems to include the old version. Would you "
                                        "like to update it?\n\nOld name: %1\nNew name: %2")
                                         .arg(oldName, newName),
                                     QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
    return box->exec() == QMessageBox::Yes;
}

bool InstanceQuestionBoxes::askToTrustFiles(const QStringList& files)
{
    UntrustedModsDialog dialog(files, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

std::optional<QStringList> InstanceQuestionBoxes::askForOptionalFiles(const QStringList& files)
{
    OptionalModDialog dialog(QApplication::activeWindow(), files);
    // No value means the dialog was not accepted. An accepted one passes its result on even if
    // that is empty, so callers must tell an empty list from none.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.getResult();
}

bool InstanceQuestionBoxes::askToUpdateWithoutIndex()
{
    auto box = selectableQuestionBox(QApplication::activeWindow(), tr("No index file."),
                                     tr("We couldn't find a suitable index file for the older version. This may "
                                        "cause some of the files to be duplicated. Do you want to continue?"),
                                     QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel);
    return box->exec() == QMessageBox::Ok;
}
