#pragma once

#include <QItemSelection>
#include <QMainWindow>
#include <QSortFilterProxyModel>

#include "settings/Setting.h"
#include "ui/framework/BasePage.h"

class BaseInstance;
class InfoFrame;
class ModListView;
class QAction;
class QLineEdit;
class ResourceFolderColumns;
class ResourceFolderModel;
class ResourceQuestionBoxes;
class WideBar;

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
    virtual void removeItems(const QItemSelection& selection);
    virtual void enableItem();
    virtual void disableItem();
    virtual void viewHomepage();
    virtual void viewFolder();
    virtual void viewConfigs();
    void ShowContextMenu(const QPoint& pos);
    void ShowHeaderContextMenu(const QPoint& pos);

protected:
    // The view's selection in the folder model's rows.
    QItemSelection sourceSelection() const;
    void reportHeader();
    // Puts Reset Update Metadata on the bar before Add File; the platform actions join it when their dialogs come.
    void placeResetMetadataAction();
    // Deletes the metadata of the selected resources: one without a question, several after `question` (with %1).
    void resetSelectedMetadata(const QString& question);

    BaseInstance* m_instance;
    ResourceFolderModel* m_model;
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
};
