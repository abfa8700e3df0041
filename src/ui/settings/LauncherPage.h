#pragma once

#include <QWidget>
#include <memory>

#include "ui/framework/BasePage.h"

class ExternalUpdater;
class SettingsObject;
namespace Ui {
class LauncherPage;
}  // namespace Ui

// The "General" page of the launcher settings: instance list behaviour, the updater, the launcher's
// folders, mod handling, the console limit and the task and download limits.
class LauncherPage final : public QWidget, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LauncherPage)
public:
    // `updater` is null in builds without a self-updater; the updater group is hidden then.
    LauncherPage(SettingsObject* settings, ExternalUpdater* updater, QWidget* parent = nullptr);
    ~LauncherPage() override;

    QString id() const override { return "launcher-settings"; }
    QString displayName() const override { return tr("General"); }
    QIcon icon() const override { return QIcon::fromTheme("settings"); }
    bool apply() override;
    QString helpPage() const override { return "Launcher-settings"; }
    void retranslate() override;

    void loadSettings();
    void applySettings();
    // Puts a folder picked for a row into its field (steps after the folder chooser), once the pool has seen it
    // is a folder; for tests and browsing.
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
    void browseFolder(QLineEdit* field, const QString& caption, bool isInstanceFolder);
    void takeFolder(QLineEdit* field, const QString& folder, bool isInstanceFolder);

    SettingsObject* m_settings;
    ExternalUpdater* m_updater;

    std::unique_ptr<Ui::LauncherPage> m_ui;
};
