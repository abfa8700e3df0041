#pragma once

#include <QMap>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "ResourceDownloadServices.h"
#include "ResourceModel.h"
#include "modplatform/ModIndex.h"
#include "ui/framework/BasePage.h"
#include "ui/widgets/ProgressWidget.h"

class EmptyListNote;

class BaseInstance;
class ResourceFolderModel;

namespace Ui {
class ResourcePage;
}

namespace ResourceDownload {

class ResourceDownloadDialog;

// One platform page of the download dialog: a search box, the found projects, a description, a sort box,
// a version box and a button that chooses or unchooses the shown version. Owns its search model, which the
// platform page's constructor creates.
class ResourcePage : public QWidget, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResourcePage)
public:
    ~ResourcePage() override;

    virtual QString metaEntryBase() const = 0;
    virtual QString debugName() const = 0;
    virtual QString resourcesString() const { return tr("resources"); }
    virtual QString resourceString() const { return tr("resource"); }
    virtual bool supportsFiltering() const = 0;

    void retranslate() override;
    void openedImpl() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QString getSearchTerm() const;
    void setSearchTerm(QString term);
    void addSortings();

    ModPlatform::IndexedPack::Ptr getCurrentPack() const;
    bool setCurrentPack(ModPlatform::IndexedPack::Ptr pack);

    ResourceModel* model() const { return m_searchModel; }

public slots:
    virtual void updateUi(const QModelIndex& index);
    virtual void updateSelectionButton();
    virtual void versionListUpdated(const QModelIndex& index);

    void addResourceToDialog(ModPlatform::IndexedPack::Ptr pack, ModPlatform::IndexedVersion& version);
    void removeResourceFromDialog(const QString& packName);
    virtual void removeResourceFromPage(const QString& name);
    virtual void addResourceToPage(ModPlatform::IndexedPack::Ptr pack,
                                   ModPlatform::IndexedVersion& version,
                                   ResourceFolderModel* packs,
                                   const QString& downloadReason);

    virtual void modelReset();

    QList<DownloadTaskPtr> selectedPacks() const;
    bool hasSelectedPacks() const;

    // The single-project view of the change-version mode.
    virtual void openProject(QVariant projectID);

    void setSuppressInitialSearch(bool suppress) { m_suppressInitialSearch = suppress; }

    virtual void triggerSearch() = 0;

    void onSelectionChanged(QModelIndex curr, QModelIndex prev);
    void onVersionSelectionChanged(int index);
    void onResourceSelected();
    void onResourceToggle(const QModelIndex& index);

    // Anchored patterns of host and path of the platforms' project pages, each to its page id; the first
    // group captures the slug.
    virtual QMap<QString, QString> urlHandlers() const = 0;
    virtual void openUrl(const QUrl& url);

protected:
    ResourcePage(ResourceDownloadDialog* dialog, BaseInstance& instance, const ResourceDownloadServices& services);

    // Sets the model on the list and wires the page's own widgets to it; the platform constructors call it.
    void setSearchModel(ResourceModel* model);
    // Lets the model's version lists, project information and resets reach the page; the factories call it.
    void followModel();

    // What every triggerSearch does around handing the text and sort order to its model: first clear what
    // the old search showed, then let the progress bar follow the new search.
    // The data-pack pages keep the current row.
    void clearShownProject(bool resetCurrent = true);
    void watchSearch();
    // The sort box's chosen sort index.
    unsigned int chosenSortIndex() const;

    BaseInstance& m_instance;
    ResourceDownloadServices m_services;
    Ui::ResourcePage* m_ui;
    ResourceDownloadDialog* m_dialog;
    ResourceModel* m_searchModel = nullptr;
    int m_chosenVersionIndex = -1;
    ProgressWidget m_searchProgress;
    EmptyListNote* m_emptyNote;
    QTimer m_searchDelay;
    bool m_externalLinksOnly = false;
    QSet<int> m_pendingToggles;
    bool m_suppressInitialSearch = false;

private:
    QString descriptionHtml(const ModPlatform::IndexedPack& pack) const;
    // Says why a project has no version to offer when its author blocks other downloaders; none hides it.
    void showBlockedNote(const ModPlatform::IndexedPack::Ptr& pack);
    void showProjectOrNotFound();
};

}  // namespace ResourceDownload
