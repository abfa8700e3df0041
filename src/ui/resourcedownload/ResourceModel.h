#pragma once

#include <QAbstractListModel>
#include <QIcon>
#include <QList>
#include <QPersistentModelIndex>
#include <QSet>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include "modpacks/LogoDecoder.h"
#include "modplatform/ModIndex.h"
#include "modplatform/ResourceAPI.h"
#include "net/MetaEntry.h"
#include "net/NetJob.h"
#include "resources/ResourceDownloadTask.h"
#include "tasks/ConcurrentTask.h"

class ResourceFolderModel;
namespace Net {
class Context;
}  // namespace Net

using DownloadTaskPtr = shared_qobject_ptr<ResourceDownloadTask>;

namespace ResourceDownload {

// The list behind one platform page of the download dialog: the projects found so far, paged in 25 at a
// time as the view scrolls, a project looked up directly by "#" and its id, versions and extra information
// loaded on demand, icons through the download cache, and the versions the user chose as download tasks.
// The per-kind models supply the arguments of each request and their own checks.
class ResourceModel : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResourceModel)
    Q_PROPERTY(QString search_term MEMBER m_searchTerm WRITE setSearchTerm)
public:
    enum class SearchPhase : qint32 { Idle = 0, MoreAvailable = 1, ResetPending = 2, Complete = 3 };

    // Takes ownership of the client. The network context (not owned) must outlive the model and its tasks.
    ResourceModel(ResourceAPI* api, const Net::Context& net);
    ResourceModel(std::shared_ptr<ResourceAPI> api, const Net::Context& net);
    ~ResourceModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

    virtual QString debugName() const { return "ResourceDownload (Model)"; }
    // The download cache base of this model's icons.
    virtual QString metaEntryBase() const = 0;
    virtual QVariant getInstalledPackVersion(ModPlatform::IndexedPack::Ptr) const { return {}; }
    virtual bool optedOut(const ModPlatform::IndexedVersion&) const { return false; }
    virtual bool checkFilters(ModPlatform::IndexedPack::Ptr) { return true; }
    virtual bool checkVersionFilters(const ModPlatform::IndexedVersion& version) { return !optedOut(version); }
    virtual bool isPackInstalled(ModPlatform::IndexedPack::Ptr) const { return false; }

    const ModPlatform::IndexedPack::Ptr& at(int row) const { return m_entries.at(row); }
    SearchPhase searchPhase() const { return m_searchPhase; }
    QString searchTerm() const { return m_searchTerm; }
    unsigned int sortIndex() const { return m_sortIndex; }
    // The search job while it runs, else null.
    Task::Ptr runningSearchJob() const;
    std::optional<ResourceAPI::SortingMethod> getCurrentSortingMethodByIndex() const;
    const ResourceAPI& api() const { return *m_api; }

public slots:
    void fetchMore(const QModelIndex& parent) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void setSearchTerm(QString term) { m_searchTerm = std::move(term); }

    virtual ResourceAPI::SearchArgs createSearchArguments() = 0;
    virtual ResourceAPI::VersionSearchArgs createVersionsArguments(const QModelIndex&) = 0;
    virtual ResourceAPI::ProjectInfoArgs createInfoArguments(const QModelIndex&) = 0;

    virtual void search();
    virtual void loadEntry(const QModelIndex& index);
    // Starts over after the text, sort order or filter changed.
    void refresh();

    // The icon when it is in the pixmap cache; otherwise starts its download once and gives nothing.
    std::optional<QIcon> getIcon(const QModelIndex& index, const QUrl& url);

    void addPack(ModPlatform::IndexedPack::Ptr pack,
                 ModPlatform::IndexedVersion& version,
                 ResourceFolderModel* packs,
                 bool isIndexed = false,
                 QString downloadReason = "standalone");
    void removePack(const QString& name);
    QList<DownloadTaskPtr> selectedPacks() const { return m_selectedTasks; }

signals:
    void versionListUpdated(const QModelIndex& index);
    void projectInfoUpdated(const QModelIndex& index);

protected:
    void setSortIndex(unsigned int index) { m_sortIndex = index; }
    int pageOffset() const { return m_pageOffset; }
    const Net::Context& net() const { return m_net; }

    // The offset, text and sort order of the next page, for a search of that type.
    ResourceAPI::SearchArgs basicSearchArguments(ModPlatform::ResourceType type) const;
    // Stores the text and sort order and starts over, unless both are unchanged (a null and an empty text differ).
    void searchWithTerm(const QString& term, unsigned int sortIndex);

    void clearData();
    void runSearchJob(Task::Ptr job);
    void runInfoJob(Task::Ptr job);
    // Keeps the client alive until the job is destroyed.
    void keepClientFor(const Task::Ptr& job);

    void searchRequestSucceeded(QList<ModPlatform::IndexedPack::Ptr>& list);
    void searchRequestForOneSucceeded(ModPlatform::IndexedPack::Ptr pack);
    // `answered`: the player has already seen this failure and declined to try again, so no box tells it.
    void searchRequestFailed(const QString& reason, int networkStatus, bool answered = false);
    void searchRequestAborted();
    void versionRequestSucceeded(QList<ModPlatform::IndexedVersion>& list,
                                 const QVariant& projectId,
                                 const QModelIndex& index);
    void infoRequestSucceeded(ModPlatform::IndexedPack::Ptr pack, const QModelIndex& index);

private:
    void fetchIcon(const QPersistentModelIndex& asked,
                   const QUrl& url,
                   const QString& pixmapKey,
                   const MetaEntry::Ptr& entry);
    SearchPhase m_searchPhase = SearchPhase::Idle;
    int m_pageOffset = 0;
    QString m_searchTerm;
    unsigned int m_sortIndex = 0;
    // Shared with every job it made: a job may still read its reply on the pool after the model is gone.
    std::shared_ptr<ResourceAPI> m_api;
    const Net::Context& m_net;
    Task::Ptr m_searchJob;
    // Whether the search job was started to restart after a reset; its failure ends the search.
    bool m_searchJobRestarts = false;
    ConcurrentTask m_infoJob;
    NetJob::Ptr m_iconJob;
    // Keyed by the logo's pixmap-cache key, which is formatted once per request anyway.
    QSet<QString> m_iconsInFlight;
    QSet<QString> m_iconsFailed;
    // Looked up once: every row without its logo yet shows it.
    mutable QIcon m_placeholderIcon;
    QList<ModPlatform::IndexedPack::Ptr> m_entries;
    QList<DownloadTaskPtr> m_selectedTasks;
    // Logos are decoded on the pool; after everything its answers use.
    Modpacks::LogoDecoder m_decoder;
};

}  // namespace ResourceDownload
