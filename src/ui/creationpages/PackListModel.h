#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "modpacks/PackRecordList.h"
#include "modplatform/ModIndex.h"
#include "modplatform/ResourceAPI.h"
#include "tasks/Task.h"
#include "ui/resourcedownload/ModFilterWidget.h"

namespace Net {
class Context;
}  // namespace Net

// The rows of a modpack platform's search in the new-instance dialog: paged results, one project looked up
// by id, logos fetched into the download cache as rows are painted, and a search that starts over when the
// text changes while a page is on its way. Each platform gives its client, its sort orders, its id rule and
// how it reports failures.
class PackListModel : public Modpacks::PackRecordList<ModPlatform::IndexedPack::Ptr>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PackListModel)
public:
    using LogoReadyCallback = std::function<void(QString)>;
    enum class FetchState { Idle, MoreAvailable, RestartPending, Exhausted };

    // `net` (with its download cache) outlives the model. Logos are cached under `logoCacheBase`, and their
    // jobs are named after `platformName`.
    PackListModel(const Net::Context& net, QString logoCacheBase, QString platformName, QObject* parent);
    ~PackListModel() override;

    QVariant data(const QModelIndex& index, int role) const override;
    // Replaces the row's pack with the one in `value` (a pack whose details or versions were loaded).
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Starts a new search unless text, sort and filter are unchanged. `sort` is the page's sort box index.
    void searchWithTerm(const QString& term,
                        int sort,
                        std::shared_ptr<ModFilterWidget::Filter> filter,
                        bool filterChanged);
    // Calls `callback` with the logo's cache file once it is there: at once when it is loaded already.
    void getLogo(const QString& logo, const QString& logoUrl, LogoReadyCallback callback);
    // The running search or look-up, else null.
    Task::Ptr runningJob() const;

    FetchState fetchState() const { return m_fetchState; }
    int nextOffset() const { return m_nextOffset; }
    int pageSize() const { return m_pageSize; }

public Q_SLOTS:
    void performPaginatedSearch();
    void searchRequestFinished(QList<ModPlatform::IndexedPack::Ptr> packs);
    // `answered`: the player has already seen the failure and declined to try again, so it is not reported.
    void searchRequestFailed(QString reason, int networkErrorCode, bool answered = false);
    void searchRequestForOneSucceeded(ModPlatform::IndexedPack::Ptr pack);

protected:
    virtual const ResourceAPI& api() const = 0;
    // The sorting the platform receives for a sort box index; none for an index the page does not offer.
    virtual std::optional<ResourceAPI::SortingMethod> sortingFor(int sortIndex) const = 0;
    // The project a search text names on its own ("#" and an id), else none.
    virtual std::optional<QString> projectIdOf(const QString& term) const = 0;
    // Tells the player about a failed search or look-up; the list itself only ends or starts over.
    virtual void reportFailure(const QString& reason, int networkErrorCode);

private:
    ResourceAPI::Callback<QList<ModPlatform::IndexedPack::Ptr>> pageCallbacks();
    void lookUpProject(const QString& projectId);

    const Net::Context& m_net;
    Modpacks::PackLogoLoader* m_logos;
    QString m_searchText;
    std::optional<ResourceAPI::SortingMethod> m_sorting;
    std::shared_ptr<ModFilterWidget::Filter> m_activeFilter;
    int m_nextOffset = 0;
    FetchState m_fetchState = FetchState::Idle;
    // Set by the search that a failure started over; a failure of that one ends the list, so a lasting
    // failure (no network) does not search without end.
    bool m_restarted = false;
    bool m_destroying = false;
    Task::Ptr m_searchJob;
    const int m_pageSize = 25;
};
