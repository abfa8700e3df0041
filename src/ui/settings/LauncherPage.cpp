/*
 * Moves the launcher's general options between the form and their stores. loadSettings() fills the
 * widgets once during construction and applySettings() writes them back, so edits stay in the form
 * until the page is applied. Most values live in the settings object, while the update options
 * belong to the updater and are skipped when there is none. The browse buttons share one path:
 * browseFolder() asks for a folder, useChosenFolder() checks it on the pool, and takeFolder() puts
 * it into the field.
 */
#include "LauncherPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "base/BuildConfig.h"
#include "filesystem/PathFacts.h"
#include "filesystem/PathUtils.h"
#include "settings/SettingsObject.h"
#include "tasks/GuardedPoolRun.h"
#include "ui/util/FileDialogs.h"
#include "ui_LauncherPage.h"
#include "updater/ExternalUpdater.h"

LauncherPage::LauncherPage(SettingsObject* settings, ExternalUpdater* updater, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_updater(updater), m_ui(std::make_unique<Ui::LauncherPage>())
{
    m_ui->setupUi(this);
    // setupUi() has already set the form's texts; this call adds the Java folder tooltip, whose
    // launcher name is inserted at run time.
    retranslate();
    connect(m_ui->instDirBrowseBtn, &QAbstractButton::clicked, this, &LauncherPage::instDirBrowseBtnClicked);
    connect(m_ui->iconsDirBrowseBtn, &QAbstractButton::clicked, this, &LauncherPage::iconsDirBrowseBtnClicked);
    connect(m_ui->modsDirBrowseBtn, &QAbstractButton::clicked, this, &LauncherPage::modsDirBrowseBtnClicked);
    connect(m_ui->downloadsDirBrowseBtn, &QAbstractButton::clicked, this, &LauncherPage::downloadsDirBrowseBtnClicked);
    connect(m_ui->javaDirBrowseBtn, &QAbstractButton::clicked, this, &LauncherPage::javaDirBrowseBtnClicked);
    connect(m_ui->skinsDirBrowseBtn, &QAbstractButton::clicked, this, &LauncherPage::skinsDirBrowseBtnClicked);
    connect(m_ui->metadataEnableBtn, &QAbstractButton::clicked, this, &LauncherPage::metadataEnableBtnClicked);

    // applySettings() tells the sort modes apart by these ids, so they must match the number it
    // compares with.
    m_ui->sortingModeGroup->setId(m_ui->sortByNameBtn, 0);
    m_ui->sortingModeGroup->setId(m_ui->sortLastLaunchedBtn, 1);
    loadSettings();
    m_ui->updateSettingsBox->setHidden(!m_updater);
    if (m_settings->get("Language").toString().startsWith("fr"))
        m_ui->checkLauncherUpdateButton->setText("Vérifier les mises à jour du launcher");
    connect(m_ui->checkLauncherUpdateButton, &QPushButton::clicked, this, &LauncherPage::updateCheckRequested);
}

// Defined here because the header only forward-declares the Ui class, and unique_ptr needs the
// full type to delete it.
LauncherPage::~LauncherPage() = default;

void LauncherPage::retranslate()
{
    m_ui->retranslateUi(this);
    m_ui->labelJavaDir->setToolTip(tr("Folder where %1 stores automatically downloaded Java versions. Do NOT set this "
                                      "to your system Java installation.")
                                       .arg(BuildConfig.displayName));
}

bool LauncherPage::apply()
{
    applySettings();
    return true;
}

// Affects the manual check button only; the automatic check options stay editable.
void LauncherPage::setUpdatesAllowed(bool allowed)
{
    m_ui->checkLauncherUpdateButton->setEnabled(allowed);
}

void LauncherPage::loadSettings()
{
    if (m_updater) {
        m_ui->autoUpdateCheckBox->setChecked(m_updater->getAutomaticallyChecksForUpdates());
        // The box holds the updater's interval divided by 3600, so 7200 shows as 2. int() drops
        // the fraction: 5400 shows as 1, and applying the page then writes 3600.
        m_ui->updateIntervalSpinBox->setValue(int(m_updater->getUpdateCheckInterval() / 3600));
    }
    m_ui->preferMenuBarCheckBox->setChecked(m_settings->get("MenuBarInsteadOfToolBar").toBool());
    // A spin box clamps what it is given to its own range, so a stored number outside that range
    // is shown, and later applied, as the nearest limit. The same goes for the number fields
    // below.
    m_ui->numberOfConcurrentTasksSpinBox->setValue(m_settings->get("NumberOfConcurrentTasks").toInt());
    m_ui->numberOfConcurrentDownloadsSpinBox->setValue(m_settings->get("NumberOfConcurrentDownloads").toInt());
    m_ui->numberOfManualRetriesSpinBox->setValue(m_settings->get("NumberOfManualRetries").toInt());
    m_ui->timeoutSecondsSpinBox->setValue(m_settings->get("RequestTimeout").toInt());
    m_ui->lineLimitSpinBox->setValue(m_settings->get("ConsoleMaxLines").toInt());
    m_ui->checkStopLogging->setChecked(m_settings->get("ConsoleOverflowStop").toBool());

    m_ui->instDirTextBox->setText(m_settings->get("InstanceDir").toString());
    m_ui->modsDirTextBox->setText(m_settings->get("CentralModsDir").toString());
    m_ui->iconsDirTextBox->setText(m_settings->get("IconsDir").toString());
    m_ui->downloadsDirTextBox->setText(m_settings->get("DownloadsDir").toString());
    m_ui->skinsDirTextBox->setText(m_settings->get("SkinsDir").toString());
    m_ui->javaDirTextBox->setText(m_settings->get("JavaDir").toString());

    m_ui->downloadsDirWatchRecursiveCheckBox->setChecked(m_settings->get("DownloadsDirWatchRecursive").toBool());
    m_ui->downloadsDirMoveCheckBox->setChecked(m_settings->get("MoveModsFromDownloadsDir").toBool());

    // Any value other than "LastLaunch", an empty one included, selects sorting by name.
    if (m_settings->get("InstSortMode").toString() == "LastLaunch")
        m_ui->sortLastLaunchedBtn->setChecked(true);
    else
        m_ui->sortByNameBtn->setChecked(true);

    // The stored value matches one button at most. An unknown value checks none of the three here.
    const QString renaming = m_settings->get("InstRenamingMode").toString();
    m_ui->askToRenameDirBtn->setChecked(renaming == "AskEverytime");
    m_ui->alwaysRenameDirBtn->setChecked(renaming == "PhysicalDir");
    m_ui->neverRenameDirBtn->setChecked(renaming == "MetadataOnly");

    // Stored as "disabled" but shown as "enabled", so the value is negated here and again when
    // applied: a stored true leaves the box unchecked. The dependency and modpack prompt options
    // work the same way.
    m_ui->metadataEnableBtn->setChecked(!m_settings->get("ModMetadataDisabled").toBool());
    // Set by hand because setChecked() does not emit clicked(), so metadataEnableBtnClicked() does
    // not run while loading.
    m_ui->metadataWarningLabel->setHidden(m_ui->metadataEnableBtn->isChecked());
    m_ui->dependenciesEnableBtn->setChecked(!m_settings->get("ModDependenciesDisabled").toBool());
    m_ui->showModIncompatCheckBox->setChecked(m_settings->get("ShowModIncompat").toBool());
    m_ui->modpackUpdatePromptBtn->setChecked(!m_settings->get("SkipModpackUpdatePrompt").toBool());
}

void LauncherPage::applySettings()
{
    if (m_updater) {
        m_updater->setAutomaticallyChecksForUpdates(m_ui->autoUpdateCheckBox->isChecked());
        m_updater->setUpdateCheckInterval(m_ui->updateIntervalSpinBox->value() * 3600.0);
    }
    m_settings->set("MenuBarInsteadOfToolBar", m_ui->preferMenuBarCheckBox->isChecked());
    m_settings->set("NumberOfConcurrentTasks", m_ui->numberOfConcurrentTasksSpinBox->value());
    m_settings->set("NumberOfConcurrentDownloads", m_ui->numberOfConcurrentDownloadsSpinBox->value());
    m_settings->set("NumberOfManualRetries", m_ui->numberOfManualRetriesSpinBox->value());
    m_settings->set("RequestTimeout", m_ui->timeoutSecondsSpinBox->value());
    m_settings->set("ConsoleMaxLines", m_ui->lineLimitSpinBox->value());
    m_settings->set("ConsoleOverflowStop", m_ui->checkStopLogging->isChecked());

    // The folder fields are stored exactly as they read. Normalizing and the '!' question belong
    // to browsing, so a typed path goes through neither.
    m_settings->set("InstanceDir", m_ui->instDirTextBox->text());
    m_settings->set("CentralModsDir", m_ui->modsDirTextBox->text());
    m_settings->set("IconsDir", m_ui->iconsDirTextBox->text());
    m_settings->set("DownloadsDir", m_ui->downloadsDirTextBox->text());
    m_settings->set("SkinsDir", m_ui->skinsDirTextBox->text());
    m_settings->set("JavaDir", m_ui->javaDirTextBox->text());

    m_settings->set("DownloadsDirWatchRecursive", m_ui->downloadsDirWatchRecursiveCheckBox->isChecked());
    m_settings->set("MoveModsFromDownloadsDir", m_ui->downloadsDirMoveCheckBox->isChecked());

    // checkedId() is 1 for the last-launched button. Everything else, including -1 when no button
    // is checked, is stored as "Name".
    m_settings->set("InstSortMode", m_ui->sortingModeGroup->checkedId() == 1 ? "LastLaunch" : "Name");

    // With none of the three checked, the stored mode is left as it was.
    if (m_ui->askToRenameDirBtn->isChecked())
        m_settings->set("InstRenamingMode", "AskEverytime");
    else if (m_ui->alwaysRenameDirBtn->isChecked())
        m_settings->set("InstRenamingMode", "PhysicalDir");
    else if (m_ui->neverRenameDirBtn->isChecked())
        m_settings->set("InstRenamingMode", "MetadataOnly");

    m_settings->set("ModMetadataDisabled", !m_ui->metadataEnableBtn->isChecked());
    m_settings->set("ModDependenciesDisabled", !m_ui->dependenciesEnableBtn->isChecked());
    m_settings->set("ShowModIncompat", m_ui->showModIncompatCheckBox->isChecked());
    m_settings->set("SkipModpackUpdatePrompt", !m_ui->modpackUpdatePromptBtn->isChecked());
}

// An empty folder, as from a cancelled chooser, changes nothing. Looking at the disk can be slow,
// so it happens on the pool and the field is filled later, after this method has returned. A path
// that is not a folder is dropped without a message.
void LauncherPage::useChosenFolder(QLineEdit* field, const QString& folder, bool isInstanceFolder)
{
    if (folder.isEmpty())
        return;
    // The field is held by a QPointer because it may be deleted before the answer arrives; the
    // pointer is then null and the result is ignored.
    runOnPoolFor(
        this, [folder] { return FS::lookAtPath(folder).isDir; },
        [this, field = QPointer<QLineEdit>(field), folder, isInstanceFolder](bool isFolder) {
            if (isFolder && field)
                takeFolder(field, folder, isInstanceFolder);
        });
}

// Normalizes first, so that the path checked is the same text that lands in the field. Only the
// instance folder can raise the question; the other rows take their folder at once. The setting
// itself changes when the page is applied.
void LauncherPage::takeFolder(QLineEdit* field, const QString& folder, bool isInstanceFolder)
{
    const QString normalized = FS::NormalizePath(folder);
    if (isInstanceFolder && FS::checkProblemticPathJava(QDir(normalized))) {
        QMessageBox warning;
        warning.setText(
            tr("You're trying to specify an instance folder which's path contains at least one '!'. Java is known "
               "to cause problems if that is the case, your instances (probably) won't start!"));
        warning.setInformativeText(
            tr("Do you really want to use this path? Selecting \"No\" will close this and not alter your instance "
               "path."));
        warning.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Everything but an explicit Yes, closing the box included, keeps the field's old text.
        if (warning.exec() != QMessageBox::Yes)
            return;
    }
    field->setText(normalized);
}

// The chooser is given the field's current text, which may be typed and not yet applied.
void LauncherPage::browseFolder(QLineEdit* field, const QString& caption, bool isInstanceFolder)
{
    const QString folder = FileDialogs::folder({this, caption, field->text()});
    useChosenFolder(field, folder, isInstanceFolder);
}

void LauncherPage::instDirBrowseBtnClicked()
{
    // The only row that passes true, and so the only one that asks about a '!' in the path.
    browseFolder(m_ui->instDirTextBox, tr("Instance Folder"), true);
}

void LauncherPage::iconsDirBrowseBtnClicked()
{
    browseFolder(m_ui->iconsDirTextBox, tr("Icons Folder"), false);
}

void LauncherPage::modsDirBrowseBtnClicked()
{
    browseFolder(m_ui->modsDirTextBox, tr("Mods Folder"), false);
}

void LauncherPage::downloadsDirBrowseBtnClicked()
{
    browseFolder(m_ui->downloadsDirTextBox, tr("Downloads Folder"), false);
}

void LauncherPage::javaDirBrowseBtnClicked()
{
    browseFolder(m_ui->javaDirTextBox, tr("Java Folder"), false);
}

void LauncherPage::skinsDirBrowseBtnClicked()
{
    browseFolder(m_ui->skinsDirTextBox, tr("Skins Folder"), false);
}

void LauncherPage::metadataEnableBtnClicked()
{
    // Keeps the rule set while loading: the warning shows exactly while metadata is off. Nothing
    // is stored yet.
    m_ui->metadataWarningLabel->setHidden(m_ui->metadataEnableBtn->isChecked());
}
