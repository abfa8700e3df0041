#pragma once

#include <QItemSelection>
#include <QMainWindow>
#include <QUrl>
#include <memory>

#include "settings/Setting.h"
#include "ui/framework/BasePage.h"
#include "ui/instance/pages/ScreenshotsFSModel.h"

class FilterModel;
class QAction;
class QListView;
namespace Net {
class Context;
}  // namespace Net
class SettingsObject;
class WideBar;

// The instance page that shows the screenshots folder as a grid of thumbnails, newest first, and opens,
// copies, renames, trashes and uploads screenshots.
class ScreenshotsPage final : public QMainWindow, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScreenshotsPage)
public:
    // `settings` keeps the tool bar's state; uploads go out through `net` (null: a private network).
    ScreenshotsPage(QString folder, SettingsObject* settings, const Net::Context* net, QWidget* parent = nullptr);
    ~ScreenshotsPage() override;

    QString id() const override { return "screenshots"; }
    QString displayName() const override { return tr("Screenshots"); }
    QIcon icon() const override { return QIcon::fromTheme("screenshots"); }
    // Refuses while an upload runs, which keeps the hosting window open.
    bool apply() override { return !m_uploadActive; }
    QString helpPage() const override { return "Screenshots-management"; }
    void openedImpl() override;
    void closedImpl() override;
    void retranslate() override { retranslateUi(); }

    // The image host's API address (ending in a slash) and its album address with "%1" for the album id.
    void setImageHost(const QUrl& apiBase, const QString& albumUrlPattern);
    bool uploadActive() const { return m_uploadActive; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    QMenu* createPopupMenu() override;

private slots:
    void uploadTriggered();
    void copyImageTriggered();
    void copyFilesTriggered();
    void deleteTriggered();
    void renameTriggered();
    void viewFolderTriggered();
    void onItemActivated(const QModelIndex& index);
    void onCurrentSelectionChanged(const QItemSelection& selected);
    void showContextMenu(const QPoint& position);

private:
    void setupUi();
    void retranslateUi();
    // Roots the view at the folder, which is there.
    void showFolder();
    QModelIndexList selectedIndexes() const;
    QFileInfo fileInfoOf(const QModelIndex& index) const;
    void reportRenameRefused(const QString& name, ScreenshotsFSModel::RenameRefusal why);
    void reportUploadFailure(const QString& reason);
    void reportUploadAbort();

    QString m_folder;
    bool m_valid = false;
    bool m_makingFolder = false;
    bool m_uploadActive = false;
    SettingsObject* m_settings;
    const Net::Context* m_net;
    QUrl m_imageHostApiBase;
    QString m_albumUrlPattern;
    std::shared_ptr<ScreenshotsFSModel> m_model;
    std::shared_ptr<FilterModel> m_filterModel;
    SettingPtr m_wideBarSetting;

    QAction* actionUpload = nullptr;
    QAction* actionDelete = nullptr;
    QAction* actionRename = nullptr;
    QAction* actionView_Folder = nullptr;
    QAction* actionCopy_Image = nullptr;
    QAction* actionCopy_File_s = nullptr;
    QListView* listView = nullptr;
    WideBar* toolBar = nullptr;
};
