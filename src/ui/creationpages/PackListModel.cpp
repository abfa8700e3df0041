/*
 * Fetches a modpack platform's search results page by page and keeps them as list rows.
 * searchWithTerm() records the request, performPaginatedSearch() turns it into a project look-up
 * or a page request, and the callbacks end in one of the searchRequest handlers, which release the
 * job, set m_fetchState and add or clear rows. RestartPending serves two cases, new text while a
 * request runs and a look-up that named no project; both start over through searchRequestFailed().
 * canFetchMore() lets the view ask for another page only in MoreAvailable.
 */
#include "PackListModel.h"

#include <QPointer>
#include <QUrl>

#include <utility>

#include "modpacks/ModpackLogging.h"
#include "net/NetContext.h"

PackListModel::PackListModel(const Net::Context& net, QString logoCacheBase, QString platformName, QObject* parent)
    : PackRecordList(parent)
    , m_net(net)
    , m_logos(makeLogoLoader(net,
                             std::move(logoCacheBase),
                             platformName + " Icon Download %1",
                             Modpacks::PackLogoLoader::OnFailure::GiveUp,
                             [](const ModPlatform::IndexedPack::Ptr& pack) { return pack->logoName; }))
{}

PackListModel::~PackListModel()
{
    // The abort reports back synchronously; by then the platform part is gone.
    m_destroying = true;
    // A QPointer to this model is still set while this destructor runs, so the callbacks check
    // m_destroying as well. The local pointer keeps the job alive until abort() returns.
    if (Task::Ptr job = std::exchange(m_searchJob, nullptr); job && job->isRunning())
        job->abort();
}

QVariant PackListModel::data(const QModelIndex& index, int role) const
{
    const ModPlatform::IndexedPack::Ptr* found = packAt(index);
    if (!found)
        return QString("INVALID INDEX %1").arg(index.row());
    const ModPlatform::IndexedPack::Ptr& pack = *found;
    switch (role) {
        case Qt::DecorationRole:
            return m_logos->iconOrRequest(pack->logoName, QUrl(pack->logoUrl), "screenshot-placeholder");
        default:
            return sharedRole(role, pack, pack->name, pack->description);
    }
}

bool PackListModel::setData(const QModelIndex& index, const QVariant& value, int)
{
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= m_packs.size())
        return false;
    // QVariant::value() yields a null pointer when the variant holds another type, so callers must
    // wrap exactly an IndexedPack::Ptr.
    m_packs[row] = value.value<ModPlatform::IndexedPack::Ptr>();
    return true;
}

bool PackListModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_fetchState == FetchState::MoreAvailable;
}

void PackListModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid())
        return;
    // MoreAvailable is set together with a raised offset, so an offset of 0 means that no full
    // page has arrived yet.
    if (m_nextOffset == 0) {
        qCWarning(modpackLogC) << "fetchMore with 0 offset is wrong...";
        return;
    }
    performPaginatedSearch();
}

Task::Ptr PackListModel::runningJob() const
{
    return m_searchJob && m_searchJob->isRunning() ? m_searchJob : Task::Ptr();
}

void PackListModel::searchWithTerm(const QString& term,
                                   int sort,
                                   std::shared_ptr<ModFilterWidget::Filter> filter,
                                   bool filterChanged)
{
    const std::optional<ResourceAPI::SortingMethod> sorting = sortingFor(sort);
    if (!sorting)
        return;
    // On the first call m_sorting is empty, so sameSort is false and a search starts even for an
    // empty text.
    const bool sameSort = m_sorting && m_sorting->index == sorting->index && m_sorting->name == sorting->name;
    // QString compares null and empty as equal, so isNull() is compared too: a change between the
    // two counts as new text.
    if (term == m_searchText && term.isNull() == m_searchText.isNull() && sameSort && !filterChanged)
        return;
    m_searchText = term;
    m_sorting = sorting;
    m_activeFilter = std::move(filter);
    // Gives the new request one restart of its own.
    m_restarted = false;
    if (m_searchJob && m_searchJob->isRunning()) {
        // The abort reports through the failure path, which starts this search.
        m_fetchState = FetchState::RestartPending;
        m_searchJob->abort();
        return;
    }
    replacePacks({});
    m_nextOffset = 0;
    m_fetchState = FetchState::Idle;
    performPaginatedSearch();
}

// An abort is handled as a failure with code 0, which is how searchWithTerm() gets its restart.
// The QPointer covers an answer that arrives after the model is deleted.
ResourceAPI::Callback<QList<ModPlatform::IndexedPack::Ptr>> PackListModel::pageCallbacks()
{
    QPointer<PackListModel> self(this);
    ResourceAPI::Callback<QList<ModPlatform::IndexedPack::Ptr>> callbacks;
    callbacks.onSucceed = [self](QList<ModPlatform::IndexedPack::Ptr>& packs) {
        if (self && !self->m_destroying)
            self->searchRequestFinished(packs);
    };
    callbacks.onFail = [self](const QString& reason, int code) {
        if (self && !self->m_destroying)
            self->searchRequestFailed(reason, code);
    };
    callbacks.onAnsweredFail = [self](const QString& reason, int code) {
        if (self && !self->m_destroying)
            self->searchRequestFailed(reason, code, true);
    };
    callbacks.onAbort = [self] {
        if (!self || self->m_destroying)
            return;
        qCCritical(modpackLogC) << "Search task aborted by an unknown reason!";
        self->searchRequestFailed("Aborted", 0);
    };
    return callbacks;
}

void PackListModel::lookUpProject(const QString& projectId)
{
    auto pack = std::make_shared<ModPlatform::IndexedPack>();
    pack->projectId = projectId;
    QPointer<PackListModel> self(this);
    ResourceAPI::Callback<ModPlatform::IndexedPack::Ptr> callbacks;
    callbacks.onSucceed = [self](ModPlatform::IndexedPack::Ptr& found) {
        if (self && !self->m_destroying)
            self->searchRequestForOneSucceeded(found);
    };
    callbacks.onFail = [self](const QString& reason, int code) {
        if (!self || self->m_destroying)
            return;
        // A 404 means the id names no project, so the same text is searched as words:
        // RestartPending makes searchRequestFailed() start over and performPaginatedSearch() skip
        // the look-up, which would only get the same answer.
        if (code == 404)
            self->m_fetchState = FetchState::RestartPending;
        self->searchRequestFailed(reason, code);
    };
    callbacks.onAnsweredFail = [self](const QString& reason, int code) {
        if (self && !self->m_destroying)
            self->searchRequestFailed(reason, code, true);
    };
    callbacks.onAbort = [self] {
        if (!self || self->m_destroying)
            return;
        qCCritical(modpackLogC) << "Search task aborted by an unknown reason!";
        self->searchRequestFailed("Aborted", 0);
    };
    m_searchJob = api().getProjectInfo({pack}, std::move(callbacks), false);
    if (!m_searchJob) {
        // The client refused the id (not one path segment): it names no project, so the text is searched.
        m_fetchState = FetchState::RestartPending;
        searchRequestFailed(tr("Not a project id: %1").arg(projectId), 0);
        return;
    }
    m_searchJob->start();
}

void PackListModel::performPaginatedSearch()
{
    // One page at a time: the view asks again once it arrived.
    if (m_searchJob && m_searchJob->isRunning())
        return;
    if (m_fetchState != FetchState::RestartPending) {
        if (const std::optional<QString> projectId = projectIdOf(m_searchText)) {
            lookUpProject(*projectId);
            return;
        }
    }
    ResourceAPI::SearchArgs args;
    args.type = ModPlatform::ResourceType::Modpack;
    args.offset = m_nextOffset;
    args.search = m_searchText;
    args.sorting = m_sorting;
    if (m_activeFilter) {
        args.loaders = m_activeFilter->loaders;
        args.versions = m_activeFilter->versions;
        args.categoryIds = m_activeFilter->categoryIds;
        args.openSource = m_activeFilter->openSource;
    }
    args.side = ModPlatform::Side::NoSide;
    m_searchJob = api().searchProjects(std::move(args), pageCallbacks());
    if (m_searchJob)
        m_searchJob->start();
}

void PackListModel::reportFailure(const QString&, int) {}

void PackListModel::searchRequestFinished(QList<ModPlatform::IndexedPack::Ptr> packs)
{
    m_searchJob.reset();
    // With pages of 25, results of 25, 25 and 10 packs come from offsets 0, 25 and 50, and the 10
    // end the list. A total of exactly 50 costs a third, empty page before it ends. The state is
    // set before the rows are added, so a view that asks canFetchMore() on the insertion gets the
    // new answer.
    if (packs.size() >= m_pageSize) {
        m_nextOffset += m_pageSize;
        m_fetchState = FetchState::MoreAvailable;
    } else {
        m_fetchState = FetchState::Exhausted;
    }
    appendPacks(packs);
}

void PackListModel::searchRequestForOneSucceeded(ModPlatform::IndexedPack::Ptr pack)
{
    // A look-up begun by searchWithTerm() leaves the state Idle, so canFetchMore() stays false and
    // the one pack is the whole list.
    m_searchJob.reset();
    appendPacks({pack});
}

void PackListModel::searchRequestFailed(QString reason, int networkErrorCode, bool answered)
{
    if (!answered)
        reportFailure(reason, networkErrorCode);
    // Released before a restart, as performPaginatedSearch() returns at once while m_searchJob
    // still runs.
    m_searchJob.reset();
    // The state stays RestartPending until the new search answers. If that search fails too,
    // m_restarted is already true and the list ends as Exhausted.
    if (m_fetchState == FetchState::RestartPending && !m_restarted) {
        m_restarted = true;
        replacePacks({});
        m_nextOffset = 0;
        performPaginatedSearch();
        return;
    }
    m_fetchState = FetchState::Exhausted;
}

void PackListModel::getLogo(const QString& logo, const QString& logoUrl, LogoReadyCallback callback)
{
    m_logos->getLogo(logo, QUrl(logoUrl), std::move(callback));
}
