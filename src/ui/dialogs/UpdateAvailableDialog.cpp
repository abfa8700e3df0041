/*
 * Fills the update form with the two versions and the release notes, then turns the chosen button
 * into the dialog's result code. The three buttons end the dialog through done(), so exec()
 * returns the UpdaterPrompts value itself.
 */
#include "UpdateAvailableDialog.h"

#include <QIcon>
#include <QPushButton>

#include "base/BuildConfig.h"
#include "ui/util/DesktopLinks.h"
#include "ui_UpdateAvailableDialog.h"
#include "updater/UpdaterPrompts.h"
#include "util/Markdown.h"
#include "util/StringUtils.h"

UpdateAvailableDialog::UpdateAvailableDialog(const QString& currentVersion,
                                             const QString& availableVersion,
                                             const QString& releaseNotes,
                                             QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui_UpdateAvailableDialog>())
{
    m_ui->setupUi(this);
    m_ui->icon->setPixmap(QIcon::fromTheme("checkupdate").pixmap(64, 64));
    m_ui->headerLabel->setText(tr("A new version of %1 is available!").arg(BuildConfig.displayName));
    // Both values go in with one arg() call: %1 becomes the available version, %2 the current one,
    // and a '%' sequence inside a version is not replaced again.
    m_ui->versionAvailableLabel->setText(
        tr("Version %1 is now available - you have %2 . Would you like to download it now?")
            .arg(availableVersion, currentVersion));
    DesktopLinks::openWebLinks(m_ui->releaseNotes);
    // The notes come as Markdown: they become HTML first, and the list patch works on that HTML.
    m_ui->releaseNotes->setHtml(StringUtils::htmlListPatch(markdownToHTML(releaseNotes)));

    connect(m_ui->skipButton, &QPushButton::clicked, this, [this] { done(UpdaterPrompts::Skip); });
    connect(m_ui->delayButton, &QPushButton::clicked, this, [this] { done(UpdaterPrompts::RemindLater); });
    connect(m_ui->installButton, &QPushButton::clicked, this, [this] { done(UpdaterPrompts::Install); });
}

UpdateAvailableDialog::~UpdateAvailableDialog() = default;
