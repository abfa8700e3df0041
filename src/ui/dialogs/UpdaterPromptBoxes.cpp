/*
 * Shows the updater's progress, messages and offer as windows, asking m_parent for the parent each
 * time one is made. The progress box and the messages do not wait for the user and delete
 * themselves when closed; offerUpdate() blocks until the user answers. m_busy is a QPointer, so it
 * turns null when the progress box is deleted, even if the user closed that box.
 */
#include "UpdaterPromptBoxes.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include "ui/dialogs/UpdateAvailableDialog.h"
#include "ui/framework/CustomMessageBox.h"

UpdaterPromptBoxes::UpdaterPromptBoxes(std::function<QWidget*()> parent, std::function<void()> quit)
    : m_parent(std::move(parent)), m_quit(std::move(quit))
{}

UpdaterPromptBoxes::~UpdaterPromptBoxes()
{
    delete m_busy;
}

void UpdaterPromptBoxes::checkStarted(bool visible)
{
    // Closes a box left from an earlier check before m_busy is overwritten; this also happens for
    // an invisible check.
    checkEnded();
    if (!visible)
        return;
    m_busy = new QProgressDialog(m_parent());
    m_busy->setAttribute(Qt::WA_DeleteOnClose);
    m_busy->setLabelText(QCoreApplication::translate("UpdaterPromptBoxes", "Checking for updates..."));
    // Equal ends make a busy bar without a percentage, as no progress is reported.
    m_busy->setRange(0, 0);
    m_busy->setCancelButton(nullptr);
    m_busy->setMinimumDuration(0);
    m_busy->show();
}

void UpdaterPromptBoxes::checkEnded()
{
    if (m_busy)
        m_busy->close();
}

void UpdaterPromptBoxes::showMessage(Icon icon, const QString& title, const QString& text, const QString& details)
{
    const QMessageBox::Icon boxIcon = icon == Icon::Critical  ? QMessageBox::Critical
                                      : icon == Icon::Warning ? QMessageBox::Warning
                                                              : QMessageBox::Information;
    QMessageBox* box = CustomMessageBox::selectable(m_parent(), title, text, boxIcon, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setMinimumWidth(460);
    if (!details.isEmpty())
        box->setDetailedText(details);
    box->show();
}

int UpdaterPromptBoxes::offerUpdate(const QString& currentVersion,
                                    const QString& availableVersion,
                                    const QString& releaseNotes)
{
    UpdateAvailableDialog dialog(currentVersion, availableVersion, releaseNotes, m_parent());
    return dialog.exec();
}

void UpdaterPromptBoxes::quit()
{
    m_quit();
}
