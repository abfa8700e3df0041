#include "LauncherPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/BuildConfig.h"
#include "filesystem/PathUtils.h"
#include "settings/SettingsObject.h"
#include "updater/ExternalUpdater.h"

namespace {
template <typename W>
W* makeLauncherPageWidget(QWidget* parent, const char* name)
{
    auto* widget = new W(parent);
    widget->setObjectName(name);
    return widget;
}

QSpinBox* makeLauncherPageSpinBox(QWidget* parent, const char* name, int minimum, int maximum)
{
    auto* box = makeLauncherPageWidget<QSpinBox>(parent, name);
    box->setRange(minimum, maximum);
    return box;
}
}  // namespace

LauncherPage::LauncherPage(SettingsObject* settings, ExternalUpdater* updater, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_updater(updater)
{
    setupUi();
    sortingModeGroup->setId(sortByNameBtn, 0);
    sortingModeGroup->setId(sortLastLaunchedBtn, 1);
    loadSettings();
    updateSettingsBox->setHidden(!m_updater);
    if (m_settings->get("Language").toString().startsWith("fr"))
        checkLauncherUpdateButton->setText("Vérifier les mises à jour du launcher");
    connect(checkLauncherUpdateButton, &QPushButton::clicked, this, &LauncherPage::updateCheckRequested);
}

void LauncherPage::setupUi()
{
    setObjectName("LauncherPage");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    userInterfaceBox = makeLauncherPageWidget<QGroupBox>(content, "userInterfaceBox");
    auto* uiLayout = new QVBoxLayout(userInterfaceBox);
    instanceSortingLabel = makeLauncherPageWidget<QLabel>(userInterfaceBox, "instanceSortingLabel");
    sortByNameBtn = makeLauncherPageWidget<QRadioButton>(userInterfaceBox, "sortByNameBtn");
    sortLastLaunchedBtn = makeLauncherPageWidget<QRadioButton>(userInterfaceBox, "sortLastLaunchedBtn");
    sortingModeGroup = new QButtonGroup(this);
    sortingModeGroup->setObjectName("sortingModeGroup");
    sortingModeGroup->addButton(sortByNameBtn);
    sortingModeGroup->addButton(sortLastLaunchedBtn);
    renamingBehaviorLabel = makeLauncherPageWidget<QLabel>(userInterfaceBox, "renamingBehaviorLabel");
    askToRenameDirBtn = makeLauncherPageWidget<QRadioButton>(userInterfaceBox, "askToRenameDirBtn");
    alwaysRenameDirBtn = makeLauncherPageWidget<QRadioButton>(userInterfaceBox, "alwaysRenameDirBtn");
    neverRenameDirBtn = makeLauncherPageWidget<QRadioButton>(userInterfaceBox, "neverRenameDirBtn");
    renamingBehaviorGroup = new QButtonGroup(this);
    renamingBehaviorGroup->setObjectName("renamingBehaviorGroup");
    for (QRadioButton* button : {askToRenameDirBtn, alwaysRenameDirBtn, neverRenameDirBtn})
        renamingBehaviorGroup->addButton(button);
    preferMenuBarCheckBox = makeLauncherPageWidget<QCheckBox>(userInterfaceBox, "preferMenuBarCheckBox");
    for (QWidget* widget : std::initializer_list<QWidget*>{instanceSortingLabel, sortByNameBtn, sortLastLaunchedBtn,
                                                           renamingBehaviorLabel, askToRenameDirBtn, alwaysRenameDirBtn,
                                                           neverRenameDirBtn, preferMenuBarCheckBox})
        uiLayout->addWidget(widget);
    layout->addWidget(userInterfaceBox);

    updateSettingsBox = makeLauncherPageWidget<QGroupBox>(content, "updateSettingsBox");
    auto* updateLayout = new QFormLayout(updateSettingsBox);
    autoUpdateCheckBox = makeLauncherPageWidget<QCheckBox>(updateSettingsBox, "autoUpdateCheckBox");
    updateIntervalLabel = makeLauncherPageWidget<QLabel>(updateSettingsBox, "updateIntervalLabel");
    updateIntervalSpinBox = makeLauncherPageSpinBox(updateSettingsBox, "updateIntervalSpinBox", 0, 168);
    updateIntervalLabel->setBuddy(updateIntervalSpinBox);
    checkLauncherUpdateButton = makeLauncherPageWidget<QPushButton>(updateSettingsBox, "checkLauncherUpdateButton");
    updateLayout->addRow(autoUpdateCheckBox);
    updateLayout->addRow(updateIntervalLabel, updateIntervalSpinBox);
    updateLayout->addRow(checkLauncherUpdateButton);
    layout->addWidget(updateSettingsBox);

    foldersBox = makeLauncherPageWidget<QGroupBox>(content, "foldersBox");
    auto* foldersLayout = new QGridLayout(foldersBox);
    const auto addFolderRow = [&](int row, QLabel*& label, const char* labelName, QLineEdit*& edit,
                                  const char* editName, QPushButton*& button, const char* buttonName) {
        label = makeLauncherPageWidget<QLabel>(foldersBox, labelName);
        edit = makeLauncherPageWidget<QLineEdit>(foldersBox, editName);
        button = makeLauncherPageWidget<QPushButton>(foldersBox, buttonName);
        label->setBuddy(edit);
        foldersLayout->addWidget(label, row, 0);
        foldersLayout->addWidget(edit, row, 1);
        foldersLayout->addWidget(button, row, 2);
    };
    addFolderRow(0, labelInstDir, "labelInstDir", instDirTextBox, "instDirTextBox", instDirBrowseBtn,
                 "instDirBrowseBtn");
    addFolderRow(1, labelModsDir, "labelModsDir", modsDirTextBox, "modsDirTextBox", modsDirBrowseBtn,
                 "modsDirBrowseBtn");
    addFolderRow(2, labelIconsDir, "labelIconsDir", iconsDirTextBox, "iconsDirTextBox", iconsDirBrowseBtn,
                 "iconsDirBrowseBtn");
    addFolderRow(3, labelJavaDir, "labelJavaDir", javaDirTextBox, "javaDirTextBox", javaDirBrowseBtn,
                 "javaDirBrowseBtn");
    addFolderRow(4, labelSkinsDir, "labelSkinsDir", skinsDirTextBox, "skinsDirTextBox", skinsDirBrowseBtn,
                 "skinsDirBrowseBtn");
    addFolderRow(5, labelDownloadsDir, "labelDownloadsDir", downloadsDirTextBox, "downloadsDirTextBox",
                 downloadsDirBrowseBtn, "downloadsDirBrowseBtn");
    layout->addWidget(foldersBox);

    modsBox = makeLauncherPageWidget<QGroupBox>(content, "modsBox");
    auto* modsLayout = new QVBoxLayout(modsBox);
    downloadsDirWatchRecursiveCheckBox =
        makeLauncherPageWidget<QCheckBox>(modsBox, "downloadsDirWatchRecursiveCheckBox");
    downloadsDirMoveCheckBox = makeLauncherPageWidget<QCheckBox>(modsBox, "downloadsDirMoveCheckBox");
    metadataEnableBtn = makeLauncherPageWidget<QCheckBox>(modsBox, "metadataEnableBtn");
    metadataWarningLabel = makeLauncherPageWidget<QLabel>(modsBox, "metadataWarningLabel");
    metadataWarningLabel->setWordWrap(true);
    metadataWarningLabel->setTextFormat(Qt::RichText);
    dependenciesEnableBtn = makeLauncherPageWidget<QCheckBox>(modsBox, "dependenciesEnableBtn");
    showModIncompatCheckBox = makeLauncherPageWidget<QCheckBox>(modsBox, "showModIncompatCheckBox");
    modpackUpdatePromptBtn = makeLauncherPageWidget<QCheckBox>(modsBox, "modpackUpdatePromptBtn");
    for (QWidget* widget : std::initializer_list<QWidget*>{
             downloadsDirWatchRecursiveCheckBox, downloadsDirMoveCheckBox, metadataEnableBtn, metadataWarningLabel,
             dependenciesEnableBtn, showModIncompatCheckBox, modpackUpdatePromptBtn})
        modsLayout->addWidget(widget);
    layout->addWidget(modsBox);

    groupBox_2 = makeLauncherPageWidget<QGroupBox>(content, "groupBox_2");
    auto* consoleLayout = new QFormLayout(groupBox_2);
    lineLimitLabel = makeLauncherPageWidget<QLabel>(groupBox_2, "lineLimitLabel");
    lineLimitSpinBox = makeLauncherPageSpinBox(groupBox_2, "lineLimitSpinBox", 10000, 1000000);
    lineLimitSpinBox->setSingleStep(10000);
    lineLimitSpinBox->setValue(100000);
    lineLimitLabel->setBuddy(lineLimitSpinBox);
    checkStopLogging = makeLauncherPageWidget<QCheckBox>(groupBox_2, "checkStopLogging");
    consoleLayout->addRow(lineLimitLabel, lineLimitSpinBox);
    consoleLayout->addRow(checkStopLogging);
    layout->addWidget(groupBox_2);

    tasksBox = makeLauncherPageWidget<QGroupBox>(content, "tasksBox");
    auto* tasksLayout = new QGridLayout(tasksBox);
    const auto addTaskRow = [&](int row, QLabel*& label, const char* labelName, QSpinBox*& box, const char* boxName,
                                int minimum) {
        label = makeLauncherPageWidget<QLabel>(tasksBox, labelName);
        box = makeLauncherPageSpinBox(tasksBox, boxName, minimum, 99);
        box->setMinimumWidth(60);
        label->setBuddy(box);
        tasksLayout->addWidget(label, row, 0);
        tasksLayout->addWidget(box, row, 1);
    };
    addTaskRow(0, numberOfConcurrentTasksLabel, "numberOfConcurrentTasksLabel", numberOfConcurrentTasksSpinBox,
               "numberOfConcurrentTasksSpinBox", 1);
    addTaskRow(1, numberOfConcurrentDownloadsLabel, "numberOfConcurrentDownloadsLabel",
               numberOfConcurrentDownloadsSpinBox, "numberOfConcurrentDownloadsSpinBox", 1);
    addTaskRow(2, numberOfManualRetriesLabel, "numberOfManualRetriesLabel", numberOfManualRetriesSpinBox,
               "numberOfManualRetriesSpinBox", 0);
    addTaskRow(3, timeoutSecondsLabel, "timeoutSecondsLabel", timeoutSecondsSpinBox, "timeoutSecondsSpinBox", 0);
    tasksLayout->setColumnStretch(2, 1);
    layout->addWidget(tasksBox);
    layout->addStretch(1);

    QWidget* previous = sortByNameBtn;
    for (QWidget* next : std::initializer_list<QWidget*>{sortLastLaunchedBtn,
                                                         askToRenameDirBtn,
                                                         alwaysRenameDirBtn,
                                                         neverRenameDirBtn,
                                                         preferMenuBarCheckBox,
                                                         autoUpdateCheckBox,
                                                         updateIntervalSpinBox,
                                                         instDirTextBox,
                                                         instDirBrowseBtn,
                                                         modsDirTextBox,
                                                         modsDirBrowseBtn,
                                                         iconsDirTextBox,
                                                         iconsDirBrowseBtn,
                                                         javaDirTextBox,
                                                         javaDirBrowseBtn,
                                                         skinsDirTextBox,
                                                         skinsDirBrowseBtn,
                                                         downloadsDirTextBox,
                                                         downloadsDirBrowseBtn,
                                                         downloadsDirWatchRecursiveCheckBox,
                                                         downloadsDirMoveCheckBox,
                                                         metadataEnableBtn,
                                                         dependenciesEnableBtn,
                                                         showModIncompatCheckBox,
                                                         modpackUpdatePromptBtn,
                                                         lineLimitSpinBox,
                                                         checkStopLogging,
                                                         numberOfConcurrentTasksSpinBox,
                                                         numberOfConcurrentDownloadsSpinBox,
                                                         numberOfManualRetriesSpinBox,
                                                         timeoutSecondsSpinBox}) {
        setTabOrder(previous, next);
        previous = next;
    }

    retranslateUi();
    connect(instDirBrowseBtn, &QAbstractButton::clicked, this, &LauncherPage::instDirBrowseBtnClicked);
    connect(iconsDirBrowseBtn, &QAbstractButton::clicked, this, &LauncherPage::iconsDirBrowseBtnClicked);
    connect(modsDirBrowseBtn, &QAbstractButton::clicked, this, &LauncherPage::modsDirBrowseBtnClicked);
    connect(downloadsDirBrowseBtn, &QAbstractButton::clicked, this, &LauncherPage::downloadsDirBrowseBtnClicked);
    connect(javaDirBrowseBtn, &QAbstractButton::clicked, this, &LauncherPage::javaDirBrowseBtnClicked);
    connect(skinsDirBrowseBtn, &QAbstractButton::clicked, this, &LauncherPage::skinsDirBrowseBtnClicked);
    connect(metadataEnableBtn, &QAbstractButton::clicked, this, &LauncherPage::metadataEnableBtnClicked);
}

void LauncherPage::retranslateUi()
{
    userInterfaceBox->setTitle(tr("User Interface"));
    instanceSortingLabel->setText(tr("Instance Sorting"));
    sortByNameBtn->setText(tr("By &name"));
    sortLastLaunchedBtn->setText(tr("&By last launched"));
    renamingBehaviorLabel->setText(tr("Instance Renaming"));
    askToRenameDirBtn->setText(tr("Ask what to do"));
    alwaysRenameDirBtn->setText(tr("Always rename the folder"));
    neverRenameDirBtn->setText(tr("Never rename the folder"));
    preferMenuBarCheckBox->setText(tr("&Replace toolbar with menubar"));
    preferMenuBarCheckBox->setToolTip(tr("The menubar is more friendly for keyboard-driven interaction."));

    updateSettingsBox->setTitle(tr("Updater"));
    autoUpdateCheckBox->setText(tr("Check for updates automatically"));
    updateIntervalLabel->setText(tr("How Often?"));
    updateIntervalSpinBox->setPrefix(tr("Every "));
    updateIntervalSpinBox->setSuffix(tr(" hours"));
    updateIntervalSpinBox->setSpecialValueText(tr("On Launch"));
    updateIntervalSpinBox->setToolTip(tr("Set to 0 to only check on launch"));
    checkLauncherUpdateButton->setText(tr("Check for launcher updates"));

    foldersBox->setTitle(tr("Folders"));
    labelInstDir->setText(tr("I&nstances:"));
    labelModsDir->setText(tr("&Mods:"));
    labelIconsDir->setText(tr("&Icons:"));
    labelJavaDir->setText(tr("&Auto Java Download:"));
    labelJavaDir->setToolTip(tr("Folder where %1 stores automatically downloaded Java versions. Do NOT set this to "
                                "your system Java installation.")
                                 .arg(BuildConfig.displayName));
    labelSkinsDir->setText(tr("&Skins:"));
    labelDownloadsDir->setText(tr("&Downloads:"));
    for (QPushButton* button : {instDirBrowseBtn, modsDirBrowseBtn, iconsDirBrowseBtn, javaDirBrowseBtn,
                                skinsDirBrowseBtn, downloadsDirBrowseBtn})
        button->setText(tr("Browse"));

    modsBox->setTitle(tr("Mods and Modpacks"));
    downloadsDirWatchRecursiveCheckBox->setText(tr("Check &subfolders for blocked mods"));
    downloadsDirWatchRecursiveCheckBox->setToolTip(
        tr("When enabled, in addition to the downloads folder, its sub folders will also be searched when looking "
           "for resources (e.g. when looking for blocked mods on CurseForge)."));
    downloadsDirMoveCheckBox->setText(tr("Move blocked mods instead of copying them"));
    downloadsDirMoveCheckBox->setToolTip(tr("When enabled, it will move blocked resources instead of copying them."));
    metadataEnableBtn->setText(tr("Keep track of mod metadata"));
    metadataEnableBtn->setToolTip(
        tr("Store version information provided by mod providers (like Modrinth or CurseForge) for mods."));
    metadataWarningLabel->setText(
        tr("<span style=\"color:#f5c211\"><b>Warning</b>: Disabling mod metadata may also disable some QoL features, "
           "such as mod updating!</span>"));
    dependenciesEnableBtn->setText(tr("Install dependencies automatically"));
    dependenciesEnableBtn->setToolTip(tr("Automatically detect, install, and update mod dependencies."));
    showModIncompatCheckBox->setText(tr("Detect and show mod incompatibilities (experimental)"));
    showModIncompatCheckBox->setToolTip(
        tr("Currently this just shows mods which are not marked as compatible with the current Minecraft version."));
    modpackUpdatePromptBtn->setText(tr("Suggest to update an existing instance during modpack installation"));
    modpackUpdatePromptBtn->setToolTip(
        tr("When creating a new modpack instance, suggest updating an existing instance instead."));

    groupBox_2->setTitle(tr("Console"));
    lineLimitLabel->setText(tr("Log History &Limit:"));
    lineLimitSpinBox->setSuffix(tr(" lines"));
    checkStopLogging->setText(tr("&Stop logging when log overflows"));

    tasksBox->setTitle(tr("Tasks"));
    numberOfConcurrentTasksLabel->setText(tr("Concurrent Task Limit:"));
    numberOfConcurrentDownloadsLabel->setText(tr("Concurrent Download Limit:"));
    numberOfManualRetriesLabel->setText(tr("Retry Limit:"));
    timeoutSecondsLabel->setText(tr("HTTP Timeout:"));
    timeoutSecondsLabel->setToolTip(tr("Seconds to wait until the requests are terminated"));
    timeoutSecondsSpinBox->setSuffix(tr("s"));
}

bool LauncherPage::apply()
{
    applySettings();
    return true;
}

void LauncherPage::setUpdatesAllowed(bool allowed)
{
    checkLauncherUpdateButton->setEnabled(allowed);
}

void LauncherPage::loadSettings()
{
    if (m_updater) {
        autoUpdateCheckBox->setChecked(m_updater->getAutomaticallyChecksForUpdates());
        updateIntervalSpinBox->setValue(int(m_updater->getUpdateCheckInterval() / 3600));
    }
    preferMenuBarCheckBox->setChecked(m_settings->get("MenuBarInsteadOfToolBar").toBool());
    numberOfConcurrentTasksSpinBox->setValue(m_settings->get("NumberOfConcurrentTasks").toInt());
    numberOfConcurrentDownloadsSpinBox->setValue(m_settings->get("NumberOfConcurrentDownloads").toInt());
    numberOfManualRetriesSpinBox->setValue(m_settings->get("NumberOfManualRetries").toInt());
    timeoutSecondsSpinBox->setValue(m_settings->get("RequestTimeout").toInt());
    lineLimitSpinBox->setValue(m_settings->get("ConsoleMaxLines").toInt());
    checkStopLogging->setChecked(m_settings->get("ConsoleOverflowStop").toBool());

    instDirTextBox->setText(m_settings->get("InstanceDir").toString());
    modsDirTextBox->setText(m_settings->get("CentralModsDir").toString());
    iconsDirTextBox->setText(m_settings->get("IconsDir").toString());
    downloadsDirTextBox->setText(m_settings->get("DownloadsDir").toString());
    skinsDirTextBox->setText(m_settings->get("SkinsDir").toString());
    javaDirTextBox->setText(m_settings->get("JavaDir").toString());

    downloadsDirWatchRecursiveCheckBox->setChecked(m_settings->get("DownloadsDirWatchRecursive").toBool());
    downloadsDirMoveCheckBox->setChecked(m_settings->get("MoveModsFromDownloadsDir").toBool());

    if (m_settings->get("InstSortMode").toString() == "LastLaunch")
        sortLastLaunchedBtn->setChecked(true);
    else
        sortByNameBtn->setChecked(true);

    const QString renaming = m_settings->get("InstRenamingMode").toString();
    askToRenameDirBtn->setChecked(renaming == "AskEverytime");
    alwaysRenameDirBtn->setChecked(renaming == "PhysicalDir");
    neverRenameDirBtn->setChecked(renaming == "MetadataOnly");

    metadataEnableBtn->setChecked(!m_settings->get("ModMetadataDisabled").toBool());
    metadataWarningLabel->setHidden(metadataEnableBtn->isChecked());
    dependenciesEnableBtn->setChecked(!m_settings->get("ModDependenciesDisabled").toBool());
    showModIncompatCheckBox->setChecked(m_settings->get("ShowModIncompat").toBool());
    modpackUpdatePromptBtn->setChecked(!m_settings->get("SkipModpackUpdatePrompt").toBool());
}

void LauncherPage::applySettings()
{
    if (m_updater) {
        m_updater->setAutomaticallyChecksForUpdates(autoUpdateCheckBox->isChecked());
        m_updater->setUpdateCheckInterval(updateIntervalSpinBox->value() * 3600.0);
    }
    m_settings->set("MenuBarInsteadOfToolBar", preferMenuBarCheckBox->isChecked());
    m_settings->set("NumberOfConcurrentTasks", numberOfConcurrentTasksSpinBox->value());
    m_settings->set("NumberOfConcurrentDownloads", numberOfConcurrentDownloadsSpinBox->value());
    m_settings->set("NumberOfManualRetries", numberOfManualRetriesSpinBox->value());
    m_settings->set("RequestTimeout", timeoutSecondsSpinBox->value());
    m_settings->set("ConsoleMaxLines", lineLimitSpinBox->value());
    m_settings->set("ConsoleOverflowStop", checkStopLogging->isChecked());

    m_settings->set("InstanceDir", instDirTextBox->text());
    m_settings->set("CentralModsDir", modsDirTextBox->text());
    m_settings->set("IconsDir", iconsDirTextBox->text());
    m_settings->set("DownloadsDir", downloadsDirTextBox->text());
    m_settings->set("SkinsDir", skinsDirTextBox->text());
    m_settings->set("JavaDir", javaDirTextBox->text());

    m_settings->set("DownloadsDirWatchRecursive", downloadsDirWatchRecursiveCheckBox->isChecked());
    m_settings->set("MoveModsFromDownloadsDir", downloadsDirMoveCheckBox->isChecked());

    m_settings->set("InstSortMode", sortingModeGroup->checkedId() == 1 ? "LastLaunch" : "Name");

    if (askToRenameDirBtn->isChecked())
        m_settings->set("InstRenamingMode", "AskEverytime");
    else if (alwaysRenameDirBtn->isChecked())
        m_settings->set("InstRenamingMode", "PhysicalDir");
    else if (neverRenameDirBtn->isChecked())
        m_settings->set("InstRenamingMode", "MetadataOnly");

    m_settings->set("ModMetadataDisabled", !metadataEnableBtn->isChecked());
    m_settings->set("ModDependenciesDisabled", !dependenciesEnableBtn->isChecked());
    m_settings->set("ShowModIncompat", showModIncompatCheckBox->isChecked());
    m_settings->set("SkipModpackUpdatePrompt", !modpackUpdatePromptBtn->isChecked());
}

void LauncherPage::useChosenFolder(QLineEdit* field, const QString& folder, bool isInstanceFolder)
{
    if (folder.isEmpty() || !QDir(folder).exists())
        return;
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
        if (warning.exec() != QMessageBox::Yes)
            return;
    }
    field->setText(normalized);
}

void LauncherPage::browseFolder(QLineEdit* field, const QString& caption, bool isInstanceFolder)
{
    const QString folder = QFileDialog::getExistingDirectory(this, caption, field->text());
    useChosenFolder(field, folder, isInstanceFolder);
}

void LauncherPage::instDirBrowseBtnClicked()
{
    browseFolder(instDirTextBox, tr("Instance Folder"), true);
}

void LauncherPage::iconsDirBrowseBtnClicked()
{
    browseFolder(iconsDirTextBox, tr("Icons Folder"), false);
}

void LauncherPage::modsDirBrowseBtnClicked()
{
    browseFolder(modsDirTextBox, tr("Mods Folder"), false);
}

void LauncherPage::downloadsDirBrowseBtnClicked()
{
    browseFolder(downloadsDirTextBox, tr("Downloads Folder"), false);
}

void LauncherPage::javaDirBrowseBtnClicked()
{
    browseFolder(javaDirTextBox, tr("Java Folder"), false);
}

void LauncherPage::skinsDirBrowseBtnClicked()
{
    browseFolder(skinsDirTextBox, tr("Skins Folder"), false);
}

void LauncherPage::metadataEnableBtnClicked()
{
    metadataWarningLabel->setHidden(metadataEnableBtn->isChecked());
}
