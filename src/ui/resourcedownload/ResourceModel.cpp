/*
 * Runs the searches of a download page and holds the rows they produce. A search goes from
 * search() through the API client to one of the searchRequest methods, which append rows or set
 * the phase that decides whether scrolling asks for more. A changed search goes through refresh(),
 * which either starts at once or aborts the running job and lets its callback restart. Opening a
 * row loads versions and details through a separate job queue, and painting a row fetches its
 * logo. Chosen downloads are kept apart from the rows, so they survive a new search.
 */
#include "ResourceModel.h"

#include <QCryptographicHash>
#include <QPixmapCache>
#include <QPointer>
#include <algorithm>

#include "base/BuildConfig.h"
#include "modpacks/PackDescription.h"
#include "net/ApiDownload.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "ui/framework/GatheredErrorBox.h"

namespace ResourceDownload {

namespace {
// The offset advances by this much and a shorter reply is taken as the last page, so it must match
// the number of results a client asks for per request.
constexpr int s_searchPageSize = 25;

void showModelError(const QString& text)
{
    GatheredErrorBox::show(ResourceModel::tr("Error"), text);
}

// As large as the icon of the file would give a logo.
constexpr QSize logoBound(64, 64);
}  // namespace

ResourceModel::ResourceModel(ResourceAPI* api, const Net::Context& net)
    : ResourceModel(std::shared_ptr<ResourceAPI>(api), net)
{}

// A configured limit of zero or less falls back to 6 concurrent information jobs.
ResourceModel::ResourceModel(std::shared_ptr<ResourceAPI> api, const Net::Context& net)
    : m_api(std::move(api))
    , m_net(net)
    , m_infoJob(QString(), net.numberOfConcurrentDownloads() > 0 ? net.numberOfConcurrentDownloads() : 6)
    , m_decoder(this, logoBound)
{}

ResourceModel::~ResourceModel() = default;

int ResourceModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

int ResourceModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

Qt::ItemFlags ResourceModel::flags(const QModelIndex& index) const
{
    return QAbstractListModel::flags(index);
}

QHash<int, QByteArray> ResourceModel::roleNames() const
{
    // The offsets from Qt::UserRole must agree with the cases in data().
    return {{Qt::DecorationRole, "decoration"}, {Qt::ToolTipRole, "toolTip"},
            {Qt::SizeHintRole, "sizeHint"},     {Qt::UserRole, "pack"},
            {Qt::UserRole + 1, "title"},        {Qt::UserRole + 2, "description"},
            {Qt::UserRole + 3, "installed"}};
}

QVariant ResourceModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    // An invalid index has column -1 and is caught here. The text returned does not convert to a
    // pack pointer, so loadEntry() and the reply handlers read it as null and stop.
    if (row >= rowCount() || index.column() < 0 || !index.model())
        return QString("INVALID INDEX %1").arg(row);

    const auto& pack = m_entries.at(row);
    switch (role) {
        case Qt::DecorationRole: {
            // The cache lookup and the icon download change no visible state of the model.
            auto* self = const_cast<ResourceModel*>(this);
            // Nothing comes back while the logo is still loading; fetchIcon() later emits
            // dataChanged for the row, which makes the view ask again.
            if (auto icon = self->getIcon(index, QUrl(pack->logoUrl)))
                return *icon;
            if (m_placeholderIcon.isNull())
                m_placeholderIcon = QIcon::fromTheme("screenshot-placeholder");
            return m_placeholderIcon;
        }
        case Qt::ToolTipRole:
            return Modpacks::shortenedDescription(pack->description);
        case Qt::CheckStateRole: {
            // A row is checked when at least one of its versions is selected, the flag that
            // addPack() sets and removePack() clears. Before the versions are loaded it is
            // unchecked.
            const bool chosen =
                pack->versionsLoaded && std::any_of(pack->versions.cbegin(), pack->versions.cend(),
                                                    [](const ModPlatform::IndexedVersion& v) { return v.selected; });
            return int(chosen ? Qt::Checked : Qt::Unchecked);
        }
        case Qt::SizeHintRole:
            return QSize(0, 58);
        case Qt::UserRole:
            // Hands out the shared pointer, not a copy of the project, so changes made through it
            // show in this row.
            return QVariant::fromValue(pack);
        case Qt::UserRole + 1:
            return pack->name;
        case Qt::UserRole + 2:
            return pack->description;
        case Qt::UserRole + 3:
            return isPackInstalled(pack);
        default:
            return {};
    }
}

// The role is ignored and the whole entry is replaced, so the value must hold a pack pointer that
// is not null: data() dereferences the entry without a check.
bool ResourceModel::setData(const QModelIndex& index, const QVariant& value, int /*role*/)
{
    const int row = index.row();
    if (!index.isValid() || row >= rowCount())
        return false;
    m_entries[row] = value.value<ModPlatform::IndexedPack::Ptr>();
    emit dataChanged(index, index);
    return true;
}

bool ResourceModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_searchPhase == SearchPhase::MoreAvailable;
}

void ResourceModel::fetchMore(const QModelIndex& parent)
{
    // Looser than canFetchMore(): a direct call while Idle also starts a search. A call during a
    // running search has no effect, because search() returns early.
    if (parent.isValid() || m_searchPhase == SearchPhase::Complete)
        return;
    search();
}

Task::Ptr ResourceModel::runningSearchJob() const
{
    return m_searchJob && m_searchJob->isRunning() ? m_searchJob : nullptr;
}

std::optional<ResourceAPI::SortingMethod> ResourceModel::getCurrentSortingMethodByIndex() const
{
    // Matches the index stored in the method, not its position in the list. Without a match the
    // search carries no sort order.
    for (const auto& method : m_api->getSortingMethods()) {
        if (method.index == int(m_sortIndex))
            return method;
    }
    return std::nullopt;
}

ResourceAPI::SearchArgs ResourceModel::basicSearchArguments(ModPlatform::ResourceType type) const
{
    ResourceAPI::SearchArgs args;
    args.type = type;
    args.offset = m_pageOffset;
    args.search = m_searchTerm;
    args.sorting = getCurrentSortingMethodByIndex();
    return args;
}

void ResourceModel::searchWithTerm(const QString& term, unsigned int sortIndex)
{
    // Qt treats a null and an empty string as equal, hence the separate isNull() test. On a new
    // model the term is null, so a first call with "" and sort index 0 still starts a search.
    if (term == m_searchTerm && term.isNull() == m_searchTerm.isNull() && sortIndex == m_sortIndex)
        return;
    m_searchTerm = term;
    m_sortIndex = sortIndex;
    refresh();
}

void ResourceModel::search()
{
    // One search at a time; to replace a running one, go through refresh().
    if (m_searchJob && m_searchJob->isRunning())
        return;
    // A job can outlive the model, so the callbacks hold a guarded pointer and do nothing once it
    // is null.
    const QPointer<ResourceModel> self(this);
    // Noted before the job starts, while the phase still tells a restart from an ordinary search.
    // searchRequestFailed() uses it to avoid restarting without end.
    m_searchJobRestarts = m_searchPhase == SearchPhase::ResetPending;

    // "#abc" looks up the project with id "abc", while a lone "#" is searched as text.
    // ResetPending skips the look-up, so the restart after a 404 searches for the text "#abc"
    // instead of asking for the same id again.
    if (m_searchPhase != SearchPhase::ResetPending && m_searchTerm.startsWith('#') && m_searchTerm.size() > 1) {
        auto pack = std::make_shared<ModPlatform::IndexedPack>();
        pack->projectId = m_searchTerm.mid(1);
        ResourceAPI::Callback<ModPlatform::IndexedPack::Ptr> callbacks;
        callbacks.onSucceed = [self](ModPlatform::IndexedPack::Ptr& found) {
            if (self)
                self->searchRequestForOneSucceeded(found);
        };
        callbacks.onFail = [self](const QString& reason, int status) {
            if (!self)
                return;
            // Must come before searchRequestFailed(), which restarts the search only in this
            // phase.
            if (status == 404)
                self->m_searchPhase = SearchPhase::ResetPending;
            self->searchRequestFailed(reason, status);
        };
        callbacks.onAnsweredFail = [self](const QString& reason, int status) {
            if (self)
                self->searchRequestFailed(reason, status, true);
        };
        callbacks.onAbort = [self] {
            if (self)
                self->searchRequestAborted();
        };
        if (auto job = m_api->getProjectInfo({pack}, std::move(callbacks), false))
            runSearchJob(job);
        return;
    }

    ResourceAPI::Callback<QList<ModPlatform::IndexedPack::Ptr>> callbacks;
    callbacks.onSucceed = [self](QList<ModPlatform::IndexedPack::Ptr>& list) {
        if (self)
            self->searchRequestSucceeded(list);
    };
    callbacks.onFail = [self](const QString& reason, int status) {
        if (self)
            self->searchRequestFailed(reason, status);
    };
    callbacks.onAnsweredFail = [self](const QString& reason, int status) {
        if (self)
            self->searchRequestFailed(reason, status, true);
    };
    callbacks.onAbort = [self] {
        if (self)
            self->searchRequestAborted();
    };
    // The arguments are built at this moment, so they carry the current offset, text and sort
    // order. Without a job nothing starts and the phase stays as it is.
    if (auto job = m_api->searchProjects(createSearchArguments(), std::move(callbacks)))
        runSearchJob(job);
}

void ResourceModel::keepClientFor(const Task::Ptr& job)
{
    ResourceAPI::keepAlive(job, m_api);
}

void ResourceModel::runSearchJob(Task::Ptr job)
{
    keepClientFor(job);
    // Stored before start(), so that code run from within start() already finds the new job here.
    m_searchJob = job;
    m_searchJob->start();
}

void ResourceModel::runInfoJob(Task::Ptr job)
{
    keepClientFor(job);
    // The queue is emptied only between runs; clearing it during one would drop jobs still
    // waiting. A job that arrives during a run is added without another start().
    if (!m_infoJob.isRunning())
        m_infoJob.clear();
    m_infoJob.addTask(job);
    if (!m_infoJob.isRunning())
        m_infoJob.start();
}

void ResourceModel::clearData()
{
    // The reset also invalidates persistent indexes, so version, information and logo replies
    // still under way no longer touch a row. m_selectedTasks is left alone.
    beginResetModel();
    m_entries.clear();
    endResetModel();
}

void ResourceModel::refresh()
{
    // The rows these requests were made for are about to be removed.
    if (m_infoJob.isRunning())
        m_infoJob.abort();
    if (m_searchJob && m_searchJob->isRunning()) {
        // Set first: the job may report its abort before abort() returns.
        m_searchPhase = SearchPhase::ResetPending;
        // The abort callback clears the rows, resets the offset and starts the new search, so
        // nothing more is done here.
        m_searchJob->abort();
        return;
    }
    // A request for versions or information has no bearing on the new search, which starts at once.
    clearData();
    // Idle marks an ordinary search, which again allows a "#" look-up and one restart.
    m_searchPhase = SearchPhase::Idle;
    m_pageOffset = 0;
    search();
}

void ResourceModel::searchRequestSucceeded(QList<ModPlatform::IndexedPack::Ptr>& list)
{
    QList<ModPlatform::IndexedPack::Ptr> kept;
    for (auto pack : list) {
        for (const auto& task : m_selectedTasks) {
            const auto& chosen = task->getPack();
            // A project already chosen for download keeps its existing object, so its loaded
            // versions and selected flags appear in the new results too.
            if (chosen->provider == pack->provider && chosen->projectId == pack->projectId) {
                pack = chosen;
                break;
            }
        }
        if (checkFilters(pack))
            kept.append(pack);
    }

    // Counts the reply before filtering, because the offset refers to the server's list. With 25
    // results of which 10 are kept, the next page starts 25 further on; with 24 results the search
    // is complete.
    if (list.size() >= s_searchPageSize) {
        m_pageOffset += s_searchPageSize;
        m_searchPhase = SearchPhase::MoreAvailable;
    } else {
        m_searchPhase = SearchPhase::Complete;
    }

    // beginInsertRows() needs a range that is not empty. With 40 rows present and 10 kept, the new
    // rows are 40 to 49.
    if (!kept.isEmpty()) {
        const int first = rowCount();
        beginInsertRows({}, first, first + int(kept.size()) - 1);
        m_entries.append(kept);
        endInsertRows();
    }
}

void ResourceModel::searchRequestForOneSucceeded(ModPlatform::IndexedPack::Ptr pack)
{
    // An id names one project, so there is no next page, and scrolling must not repeat the
    // look-up.
    m_searchPhase = SearchPhase::Complete;
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_entries.append(pack);
    endInsertRows();
}

void ResourceModel::searchRequestFailed(const QString& /*reason*/, int networkStatus, bool answered)
{
    // A restart that fails too ends the search; a 404 look-up still falls back to one text search.
    const bool restart = m_searchPhase == SearchPhase::ResetPending && !m_searchJobRestarts;
    // No box for a 404, which for a look-up leads to a text search, nor for a failure the player
    // has already answered.
    if (networkStatus != 404 && !answered) {
        if (networkStatus == 409)
            showModelError(tr("API version too old!\nPlease update %1!").arg(BuildConfig.displayName));
        else
            showModelError(tr("A network error occurred. Could not load mods."));
    }
    // Reached after a 404 look-up, or when a job failed while refresh() was waiting for its abort.
    // The phase stays ResetPending, so search() marks the next job as a restart; if that one fails
    // as well, the other branch ends the search.
    if (restart) {
        clearData();
        m_pageOffset = 0;
        search();
    } else {
        // Rows already loaded stay, but scrolling asks for no more until refresh() starts over.
        m_searchPhase = SearchPhase::Complete;
    }
}

void ResourceModel::searchRequestAborted()
{
    // refresh() sets ResetPending before it aborts, so another phase here means the abort came
    // from elsewhere. It is logged, and the search still starts again from the first page.
    if (m_searchPhase != SearchPhase::ResetPending)
        qCritical() << "Search task in" << debugName() << "aborted by an unknown reason!";
    clearData();
    // The old offset belonged to the previous search and would skip the first results of the new
    // one.
    m_pageOffset = 0;
    search();
}

void ResourceModel::loadEntry(const QModelIndex& index)
{
    const auto pack = data(index, Qt::UserRole).value<ModPlatform::IndexedPack::Ptr>();
    if (!pack)
        return;
    if (!m_infoJob.isRunning())
        m_infoJob.clear();
    const QPointer<ResourceModel> self(this);

    // Versions and extra information are loaded independently, so a row may need both, one or
    // neither. Once a flag is set, opening the row again does not repeat that request.
    if (!pack->versionsLoaded) {
        ResourceAPI::Callback<QList<ModPlatform::IndexedVersion>> callbacks;
        // Follows the row if others are inserted or removed before it, and turns invalid when the
        // model is reset.
        const QPersistentModelIndex persistent(index);
        const QVariant projectId = pack->projectId;
        callbacks.onSucceed = [self, persistent, projectId](QList<ModPlatform::IndexedVersion>& list) {
            if (self && persistent.isValid())
                self->versionRequestSucceeded(list, projectId, persistent);
        };
        callbacks.onFail = [self](const QString& reason, int) {
            if (self)
                showModelError(tr("A network error occurred. Could not load project versions: %1").arg(reason));
        };
        // The player has already seen this failure, so no second box appears.
        callbacks.onAnsweredFail = [](const QString&, int) {};
        if (auto job = ResourceAPI::getProjectVersions(m_api, createVersionsArguments(index), std::move(callbacks)))
            runInfoJob(job);
    }

    if (!pack->extraDataLoaded) {
        ResourceAPI::Callback<ModPlatform::IndexedPack::Ptr> callbacks;
        const QPersistentModelIndex persistent(index);
        callbacks.onSucceed = [self, persistent](ModPlatform::IndexedPack::Ptr& found) {
            if (self && persistent.isValid())
                self->infoRequestSucceeded(found, persistent);
        };
        callbacks.onFail = [self](const QString& reason, int) {
            if (self)
                showModelError(tr("A network error occurred. Could not load project info: %1").arg(reason));
        };
        callbacks.onAnsweredFail = [](const QString&, int) {};
        callbacks.onAbort = [self] {
            if (self)
                qCritical() << "The request was aborted for an unknown reason";
        };
        if (auto job = m_api->getProjectInfo(createInfoArguments(index), std::move(callbacks), true))
            runInfoJob(job);
    }
}

void ResourceModel::versionRequestSucceeded(QList<ModPlatform::IndexedVersion>& list,
                                            const QVariant& projectId,
                                            const QModelIndex& index)
{
    const auto current = data(index, Qt::UserRole).value<ModPlatform::IndexedPack::Ptr>();
    // The row may hold another project by the time the reply arrives; its versions must not end up
    // there.
    if (!current || current->projectId != projectId)
        return;
    current->versions = list;
    // Set for an empty list too, so a project without versions is not asked for again.
    current->versionsLoaded = true;
    // The entry already shares this object; storing it again serves to emit dataChanged, and
    // listeners then hear that the versions are there.
    if (setData(index, QVariant::fromValue(current), Qt::UserRole))
        emit versionListUpdated(index);
    else
        qWarning() << "Failed to cache resource versions!";
}

void ResourceModel::infoRequestSucceeded(ModPlatform::IndexedPack::Ptr pack, const QModelIndex& index)
{
    const auto current = data(index, Qt::UserRole).value<ModPlatform::IndexedPack::Ptr>();
    // Drops a reply without a pack or for a project that this row no longer holds.
    if (!current || !pack || current->projectId != pack->projectId)
        return;
    if (setData(index, QVariant::fromValue(pack), Qt::UserRole))
        emit projectInfoUpdated(index);
    else
        qWarning() << "Failed to cache resource info!";
}

std::optional<QIcon> ResourceModel::getIcon(const QModelIndex& index, const QUrl& url)
{
    // Formatting the address costs more than the look-up; the key is made once per call.
    const QString pixmapKey = url.toString();
    QPixmap cached;
    if (QPixmapCache::find(pixmapKey, &cached))
        return QIcon(cached);

    // A view asks for the logo at each repaint. One already being fetched is not requested twice,
    // and one that failed is not tried again while this model lives.
    if (m_iconsInFlight.contains(pixmapKey) || m_iconsFailed.contains(pixmapKey))
        return std::nullopt;
    // The network layer also reads local and resource addresses; a logo only ever comes from the web.
    auto* cache = m_net.metacache();
    // An empty logo address has no scheme and also stops here, so the row keeps its placeholder.
    if (!cache || (url.scheme() != "http" && url.scheme() != "https"))
        return std::nullopt;

    // The hash gives a file name of 40 hexadecimal characters, whatever characters or length the
    // address has.
    const QString key = QCryptographicHash::hash(url.toEncoded(QUrl::FullyEncoded), QCryptographicHash::Sha1).toHex();
    // Marked before the look-up begins, since further repaints can come before its answer.
    m_iconsInFlight.insert(pixmapKey);
    // The cached file is looked at on the pool.
    cache->resolveEntries(
        {{metaEntryBase(), QString("logos/%1").arg(key), {}}}, this,
        [this, index = QPersistentModelIndex(index), url, pixmapKey](const QList<MetaEntry::Ptr>& entries) {
            // One entry was requested, so the first is the one for this logo.
            fetchIcon(index, url, pixmapKey, entries.first());
        });
    return std::nullopt;
}

void ResourceModel::fetchIcon(const QPersistentModelIndex& asked,
                              const QUrl& url,
                              const QString& pixmapKey,
                              const MetaEntry::Ptr& entry)
{
    auto download = Net::ApiDownload::makeCached(url, entry);
    const QString path = entry->getFullPath();
    connect(download.get(), &Task::succeeded, this, [this, pixmapKey, path, asked] {
        // Decoding a page of logos would hold the event loop that their downloads run on; the pool decodes, and
        // only the pixmap is made here.
        m_decoder.decode(path, [this, pixmapKey, asked](const QImage& image) {
            // The pixmap must be cached before the signal, which makes the view call data() and
            // look for it. The key stays in flight until the decoding is done; otherwise a repaint
            // after the download would start another one.
            QPixmapCache::insert(pixmapKey, QPixmap::fromImage(image));
            m_iconsInFlight.remove(pixmapKey);
            // The row may be gone by now; the pixmap stays cached for other rows with the same
            // logo.
            if (asked.isValid())
                emit dataChanged(asked, asked, {Qt::DecorationRole});
        });
    });
    connect(download.get(), &Task::failed, this, [this, pixmapKey] {
        m_iconsInFlight.remove(pixmapKey);
        m_iconsFailed.insert(pixmapKey);
    });

    // Created with the first logo and reused for later ones.
    if (!m_iconJob) {
        m_iconJob = makeShared<NetJob>("IconJob", m_net, -1);
        m_iconJob->setAskRetry(false);
    }
    m_iconJob->addNetAction(download);
    // The job may have finished its earlier logos, in which case it has to be started again for
    // this one.
    if (!m_iconJob->isRunning())
        m_iconJob->start();
}

void ResourceModel::addPack(ModPlatform::IndexedPack::Ptr pack,
                            ModPlatform::IndexedVersion& version,
                            ResourceFolderModel* packs,
                            bool isIndexed,
                            QString downloadReason)
{
    // Changes the caller's version, so it should be the element in the pack's own list for data()
    // to show the row as checked. There is no test for duplicates: adding a pack twice makes two
    // tasks, and removePack() drops both.
    version.selected = true;
    m_selectedTasks.append(
        makeShared<ResourceDownloadTask>(m_net, pack, version, packs, isIndexed, std::move(downloadReason)));
}

void ResourceModel::removePack(const QString& name)
{
    // Matches by name alone, so tasks of different projects or providers that share the name are
    // all removed.
    m_selectedTasks.erase(
        std::remove_if(m_selectedTasks.begin(), m_selectedTasks.end(),
                       [&name](const DownloadTaskPtr& task) { return task->getPack()->name == name; }),
        m_selectedTasks.end());
    const auto row = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                  [&name](const ModPlatform::IndexedPack::Ptr& pack) { return pack->name == name; });
    // The project may be absent from the current results, for instance after a new search; its
    // tasks are gone all the same.
    if (row == m_entries.cend() || !(*row)->versionsLoaded)
        return;
    // The name does not tell which version was chosen, so the flag is cleared on all of them.
    for (auto& version : (*row)->versions)
        version.selected = false;
}

}  // namespace ResourceDownload
