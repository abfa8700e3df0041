#pragma once

#include <QItemSelection>
#include <QMainWindow>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <functional>

#include "resources/Resource.h"
#include "settings/Setting.h"
#include "tasks/Task.h"
#include "ui/framework/BasePage.h"
#include "versionmodel/ModLoaderType.h"

class BaseInstance;
class InfoFrame;
class ModListView;
class QAction;
class QLineEdit;
class ResourceFolderColumns;
class ResourceFolderModel;
class ResourceQuestionBoxes;
class WideBar;
namespace ModPlatform {
class PlatformRegistry;
}  // namespace ModPlatform
namespace ResourceDownload {
class ResourceDownloadDialog;
}  // namespace ResourceDownload

// The instance page of one resource folder: the sortable, filterable list of the folder model, the info frame of
// the current resource, and the local actions (add, remove, enable, disable, homepage, folder, configs). The
// kinds name themselves and add their platform actions.
class ExternalResourcesPage : public QMainWindow, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExternalResourcesPage)
public:
    ExternalResourcesPage(BaseInstance* instance, ResourceFolderModel* model, QWidget* parent = nullptr);
    ~ExternalResourcesPage() override;

    void openedImpl() override;
    void closedImpl() override;
    void retranslate() override;

    // " (10 installed)", or " (10 installed, 3 selected)" with a selection.
    QString extraHeaderInfoString() const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    QMenu* createPopupMenu() override;

    ModListView* treeView() const { return m_treeView; }
    InfoFrame* infoFrame() const { return m_frame; }
    QLineEdit* filterEdit() const { return m_filterEdit; }
    WideBar* toolBar() const { return m_toolBar; }
    QSortFilterProxyModel* proxyModel() const { return m_proxyModel; }

    // Name filter of the add-file dialog; "%1" stands for the display name.
    QString fileDialogFilter;

    QAction* actionAddItem = nullptr;
    QAction* actionRemoveItem = nullptr;
    QAction* actionEnableItem = nullptr;
    QAction* actionDisableItem = nullptr;
    QAction* actionViewConfigs = nullptr;
    QAction* actionViewFolder = nullptr;
    QAction* actionDownloadItem = nullptr;
    QAction* actionUpdateItem = nullptr;
    QAction* actionResetItemMetadata = nullptr;
    QAction* actionVerifyItemDependencies = nullptr;
    QAction* actionExportMetadata = nullptr;
    QAction* actionChangeVersion = nullptr;
    QAction* actionViewHomepage = nullptr;

public Q_SLOTS:
    virtual void updateActions();
    virtual void updateFrame(const QModelIndex& current, const QModelIndex& previous);
    void itemActivated(const QModelIndex& index);
    void filterTextChanged(const QString& text);
    virtual void addItem();
    void removeItem();
    // Asks what removing the resources needs, then removes those the folder still shows.
    virtual void removeItems(const QList<Resource::Ptr>& resources);
    virtual void enableItem();
    virtual void disableItem();
    virtual void viewHomepage();
    virtual void viewFolder();
    virtual void viewConfigs();
    void ShowContextMenu(const QPoint& pos);
    void ShowHeaderContextMenu(const QPoint& pos);
    // The platform actions, once the page has its download dialog (setupDownloads).
    void downloadItems();
    void changeItemVersion();
    void downloadDialogFinished(int result);
    // The update check of the selection, or of the whole folder without one (setupUpdates).
    void updateItems(bool includeDependencies = false);

protected:
    // The view's selection in the folder model's rows.
    QItemSelection sourceSelection() const;
    void reportHeader();
    // Puts Reset Update Metadata on the bar before Add File; the platform actions join it when their dialogs come.
    void placeResetMetadataAction();
    // Deletes the metadata of the selected resources: one without a question, several after `question` (with %1).
    void resetSelectedMetadata(const QString& question);
    // The column-0 indexes of the handles the folder still shows after a question; the others are logged.
    QModelIndexList stillShown(const QList<Resource::Ptr>& resources) const;

    // Makes the kind's download dialog with the page as parent; true: for a change of version.
    using DownloadDialogMaker = std::function<ResourceDownload::ResourceDownloadDialog*(bool suppressInitialSearch)>;
    // Puts Download before Reset Update Metadata and Change Version after it, with the kind's texts; the
    // downloads chosen in the dialog run under `runName`.
    void setupDownloads(const QString& text,
                        const QString& toolTip,
                        const QString& changeVersionToolTip,
                        const QString& metadataDisabledText,
                        const QString& runName,
                        DownloadDialogMaker makeDialog);
    // Whether a platform action may go on: only for game instances; the mods page also wants a loader.
    virtual bool platformActionAllowed();

    // The kind's texts of the update check; %1 of `oneUpToDate` is the resource's name.
    struct UpdateTexts
    {
        QString toolTip;
        QString metadataDisabled;
        QString runningQuestion;
        QString aborted;
        QString selectionUpToDate;
        QString folderUpToDate;
        QString runName;
    };
    // Puts Check for Updates with its menu (the check, `extraEntries`, Reset Update Metadata) in place of Reset
    // Update Metadata on the bar. `firstEntryText` names the menu's check; empty takes the action's text. The check
    // asks `platforms` (which outlive the page).
    void setupUpdates(const UpdateTexts& texts,
                      const QString& firstEntryText,
                      const QList<QAction*>& extraEntries,
                      const ModPlatform::PlatformRegistry& platforms);
    // The loaders the update check looks for; none for packs.
    virtual QList<ModPlatform::ModLoaderType> updateLoaders() const { return {}; }
    // Runs chosen downloads in a progress dialog, then rescans the folder.
    void runDownloads(const QString& name, const QList<Task::Ptr>& tasks);

    QPointer<ResourceDownload::ResourceDownloadDialog> m_downloadDialog;

    // The instance went (its folder vanished or it was deleted), or its folder model did: a flow stops after its
    // wait and acts on nothing.
    bool folderWent() const;

    QPointer<BaseInstance> m_instance;
    QPointer<ResourceFolderModel> m_model;
    QSortFilterProxyModel* m_proxyModel;
    QString m_searchText;
    SettingPtr m_toolbarStateSetting;

private:
    void setupUi();
    void retranslateUi();

    ModListView* m_treeView = nullptr;
    InfoFrame* m_frame = nullptr;
    QLineEdit* m_filterEdit = nullptr;
    WideBar* m_toolBar = nullptr;
    ResourceFolderColumns* m_columns = nullptr;
    ResourceQuestionBoxes* m_questions = nullptr;
    DownloadDialogMaker m_makeDownloadDialog;
    const ModPlatform::PlatformRegistry* m_updatePlatforms = nullptr;
    QString m_downloadRunName;
    QString m_metadataDisabledText;
    UpdateTexts m_updateTexts;
};
