#pragma once

#include <QWidget>

#include "ui/framework/BasePage.h"

class ExternalUpdater;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class SettingsObject;

// The "General" page of the launcher settings: instance list behaviour, the updater, the launcher's
// folders, mod handling, the console limit and the task and download limits.
class LauncherPage final : public QWidget, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LauncherPage)
public:
    // `updater` is null in builds without a self-updater; the updater group is hidden then.
    LauncherPage(SettingsObject* settings, ExternalUpdater* updater, QWidget* parent = nullptr);
    ~LauncherPage() override = default;

    QString id() const override { return "launcher-settings"; }
    QString displayName() const override { return tr("General"); }
    QIcon icon() const override { return QIcon::fromTheme("settings"); }
    bool apply() override;
    QString helpPage() const override { return "Launcher-settings"; }
    void retranslate() override { retranslateUi(); }

    void loadSettings();
    void applySettings();
    // Puts a folder picked for a row into its field (steps after the folder chooser); for tests and browsing.
    void useChosenFolder(QLineEdit* field, const QString& folder, bool isInstanceFolder);

signals:
    // The user asked for an update check now.
    void updateCheckRequested();

public slots:
    // Follows whether updates are allowed (no game running).
    void setUpdatesAllowed(bool allowed);

private slots:
    void instDirBrowseBtnClicked();
    void iconsDirBrowseBtnClicked();
    void modsDirBrowseBtnClicked();
    void downloadsDirBrowseBtnClicked();
    void javaDirBrowseBtnClicked();
    void skinsDirBrowseBtnClicked();
    void metadataEnableBtnClicked();

private:
    void setupUi();
    void retranslateUi();
    void browseFolder(QLineEdit* field, const QString& caption, bool isInstanceFolder);

    SettingsObject* m_settings;
    ExternalUpdater* m_updater;

    QGroupBox* userInterfaceBox = nullptr;
    QLabel* instanceSortingLabel = nullptr;
    QButtonGroup* sortingModeGroup = nullptr;
    QRadioButton* sortByNameBtn = nullptr;
    QRadioButton* sortLastLaunchedBtn = nullptr;
    QLabel* renamingBehaviorLabel = nullptr;
    QButtonGroup* renamingBehaviorGroup = nullptr;
    QRadioButton* askToRenameDirBtn = nullptr;
    QRadioButton* alwaysRenameDirBtn = nullptr;
    QRadioButton* neverRenameDirBtn = nullptr;
    QCheckBox* preferMenuBarCheckBox = nullptr;

    QGroupBox* updateSettingsBox = nullptr;
    QCheckBox* autoUpdateCheckBox = nullptr;
    QLabel* updateIntervalLabel = nullptr;
    QSpinBox* updateIntervalSpinBox = nullptr;
    QPushButton* checkLauncherUpdateButton = nullptr;

    QGroupBox* foldersBox = nullptr;
    QLabel* labelInstDir = nullptr;
    QLineEdit* instDirTextBox = nullptr;
    QPushButton* instDirBrowseBtn = nullptr;
    QLabel* labelModsDir = nullptr;
    QLineEdit* modsDirTextBox = nullptr;
    QPushButton* modsDirBrowseBtn = nullptr;
    QLabel* labelIconsDir = nullptr;
    QLineEdit* iconsDirTextBox = nullptr;
    QPushButton* iconsDirBrowseBtn = nullptr;
    QLabel* labelJavaDir = nullptr;
    QLineEdit* javaDirTextBox = nullptr;
    QPushButton* javaDirBrowseBtn = nullptr;
    QLabel* labelSkinsDir = nullptr;
    QLineEdit* skinsDirTextBox = nullptr;
    QPushButton* skinsDirBrowseBtn = nullptr;
    QLabel* labelDownloadsDir = nullptr;
    QLineEdit* downloadsDirTextBox = nullptr;
    QPushButton* downloadsDirBrowseBtn = nullptr;

    QGroupBox* modsBox = nullptr;
    QCheckBox* downloadsDirWatchRecursiveCheckBox = nullptr;
    QCheckBox* downloadsDirMoveCheckBox = nullptr;
    QCheckBox* metadataEnableBtn = nullptr;
    QLabel* metadataWarningLabel = nullptr;
    QCheckBox* dependenciesEnableBtn = nullptr;
    QCheckBox* showModIncompatCheckBox = nullptr;
    QCheckBox* modpackUpdatePromptBtn = nullptr;

    QGroupBox* groupBox_2 = nullptr;
    QLabel* lineLimitLabel = nullptr;
    QSpinBox* lineLimitSpinBox = nullptr;
    QCheckBox* checkStopLogging = nullptr;

    QGroupBox* tasksBox = nullptr;
    QLabel* numberOfConcurrentTasksLabel = nullptr;
    QSpinBox* numberOfConcurrentTasksSpinBox = nullptr;
    QLabel* numberOfConcurrentDownloadsLabel = nullptr;
    QSpinBox* numberOfConcurrentDownloadsSpinBox = nullptr;
    QLabel* numberOfManualRetriesLabel = nullptr;
    QSpinBox* numberOfManualRetriesSpinBox = nullptr;
    QLabel* timeoutSecondsLabel = nullptr;
    QSpinBox* timeoutSecondsSpinBox = nullptr;
};
