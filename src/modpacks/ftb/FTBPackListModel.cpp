/*
 * Fills a list of packs from the FTB API one reply at a time: request() asks for the ids,
 * packIdsRead() queues them, and requestNextPack() and packRead() then call each other until the
 * queue is empty or a reply fails. Replies are parsed by static readers that touch no model state,
 * and their results are applied by the member functions. Logos take a separate path that data()
 * starts: requestLogo(), fetchLogo(), logoLoaded(), then the decoder. The steps of that path share
 * m_logos, keyed by logo file name, and look their entry up again because each runs later than the
 * one before.
 */
#include "FTBPackListModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QUrl>
#include <cmath>
#include <limits>
#include <optional>

#include "modpacks/ModpackLogging.h"
#include "modpacks/PackListReply.h"
#include "modpacks/ftb/FTBUrls.h"
#include "net/Download.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "net/WebAddress.h"
#include "util/Json.h"

namespace Ftb {

namespace {
const QString ftbLogoCacheBase = "FTBPacks";
// The list paints 48-pixel logos; dense screens take twice that.
constexpr QSize ftbLogoBound(96, 96);

// An id of the list: anything but a whole number that fits reads as 0.
int ftbListedId(const QJsonValue& value)
{
    const double number = value.toDouble();
    if (!value.isDouble() || number != std::trunc(number) || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max())
        return 0;
    return int(number);
}
}  // namespace

ListModel::ListModel(const Net::Context& net, const SettingsObject* settings, QObject* parent)
    : PackRecordList(parent), m_net(net), m_settings(settings), m_request(net), m_decoder(this, ftbLogoBound)
{}

ListModel::~ListModel()
{
    // The logo downloads' endings must not reach a half-destroyed model.
    for (Logo& logo : m_logos) {
        if (logo.job) {
            logo.job->disconnect(this);
            logo.job->abort();
        }
    }
}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    const FTB::Modpack* found = packAt(index);
    // Answers for whichever role is asked; an invalid index has row -1 and reads "INVALID INDEX
    // -1".
    if (!found)
        return QString("INVALID INDEX %1").arg(index.row());
    const FTB::Modpack& pack = *found;
    switch (role) {
        case Qt::DisplayRole:
            return pack.name;
        case Qt::ToolTipRole:
            return pack.synopsis;
        case Qt::DecorationRole: {
            const auto logo = m_logos.constFind(pack.logoName);
            // The entry exists from the moment the logo is asked for, but its icon stays null
            // until decoding ends. Until then the placeholder below is returned, and the entry
            // keeps a repaint from asking again.
            if (logo != m_logos.constEnd() && !logo->icon.isNull())
                return logo->icon;
            if (logo == m_logos.constEnd()) {
                // A view asks for the rows it paints: only their logos are fetched.
                auto* self = const_cast<ListModel*>(this);
                for (const FTB::Art& art : pack.art) {
                    if (art.type == "square")
                        self->requestLogo(pack.logoName, art.url);
                }
            }
            return QIcon::fromTheme("screenshot-placeholder");
        }
        case Qt::UserRole:
            // Hands out the whole record, which works because FTB::Modpack is declared as a
            // metatype in its header.
            return QVariant::fromValue(pack);
        default:
            return {};
    }
}

template <class Read, class Answered>
void ListModel::startRequest(const QString& name,
                             const QString& path,
                             Read read,
                             Answered answered,
                             Modpacks::PackListRequest::Failed failed)
{
    // The address is built anew for each request, so a changed override counts from the next one.
    // The path must start with a slash, as apiBaseUrl() strips those at the end of the base.
    m_request.start(name, Net::Download::makeByteArray(QUrl(FTB::apiBaseUrl(m_settings) + path)), std::move(read),
                    std::move(answered), std::move(failed));
}

void ListModel::request()
{
    m_aborted = false;
    // The packs go before the first reply arrives. m_logos is kept, so a reload shows icons
    // already decoded without fetching them again.
    replacePacks({});
    startRequest(
        "Ftb::Request", "/modpack/all", &ListModel::readPackIds, [this](const QList<int>& ids) { packIdsRead(ids); },
        [this](const QString&) { m_remainingPacks.clear(); });
}

void ListModel::abortRequest()
{
    // With nothing running, m_aborted keeps the outcome of the last request.
    if (m_request.isRunning())
        m_aborted = m_request.abort();
}

QList<int> ListModel::readPackIds(const QByteArray& body)
{
    QList<int> ids;
    const std::optional<QJsonDocument> document = Modpacks::parsePackListReply(body, "FTB");
    if (!document)
        return ids;
    // A missing "packs", or one that is no array, gives an empty array and so an empty list of
    // ids.
    for (const QJsonValue& id : document->object().value("packs").toArray())
        ids.append(ftbListedId(id));
    return ids;
}

void ListModel::packIdsRead(const QList<int>& ids)
{
    m_remainingPacks = ids;
    requestNextPack();
}

void ListModel::requestNextPack()
{
    if (m_remainingPacks.isEmpty())
        return;
    // Remembered so that the answer can take this id off the queue. With 7 and 9 waiting, 7 is
    // asked for first; its reply leaves 9, which is asked for next. A failed request also removes
    // its id, but asks for nothing further.
    m_currentPack = m_remainingPacks.first();
    startRequest(
        "Ftb::Search", QString("/modpack/%1").arg(m_currentPack), &ListModel::readPack,
        [this](const PackRead& read) { packRead(read); },
        [this](const QString&) { m_remainingPacks.removeOne(m_currentPack); });
}

ListModel::PackRead ListModel::readPack(const QByteArray& body)
{
    PackRead read;
    const std::optional<QJsonDocument> document = Modpacks::parsePackListReply(body, "FTB");
    if (!document)
        return read;
    FTB::Modpack pack;
    try {
        QJsonObject object = document->object();
        FTB::loadModpack(pack, object);
    } catch (const Json::JsonException& e) {
        qCDebug(modpackLogC) << QString::fromUtf8(body);
        qCWarning(modpackLogC) << "Error while reading pack manifest from FTB:" << e.cause();
        return read;
    }
    // Set only once the whole record has loaded. A pack without versions is therefore readable but
    // carries no pack, and packRead() skips it and goes on with the next id.
    read.readable = true;
    if (pack.versions.isEmpty())
        qCWarning(modpackLogC).noquote() << "FTB Pack" << pack.id << "ignored. reason: lacking any versions";
    else
        read.pack = std::move(pack);
    return read;
}

void ListModel::packRead(const PackRead& read)
{
    // Must happen before requestNextPack(), which takes the head of the queue and would otherwise
    // ask for the same pack again.
    m_remainingPacks.removeOne(m_currentPack);
    if (!read.readable)
        return;
    if (read.pack)
        appendPacks({*read.pack});
    requestNextPack();
}

void ListModel::getLogo(const QString& logo, const QString& logoUrl, const LogoCallback& callback)
{
    const auto known = m_logos.constFind(logo);
    if (known == m_logos.constEnd()) {
        requestLogo(logo, logoUrl);
        return;
    }
    // The path is empty until the cache lookup has answered, and stays empty for a logo without a
    // usable address; the callback is not called then.
    if (!known->fullPath.isEmpty())
        callback(known->fullPath);
}

void ListModel::requestLogo(const QString& file, const QString& url)
{
    // The first address asked for under a name wins: a second "square" image of the same pack, or
    // another pack with the same logo name, ends here.
    if (m_logos.contains(file))
        return;
    HttpMetaCache* cache = m_net.metacache();
    const QUrl address(url);
    // The entry marks the logo as asked for: without a cache or a web address it ends at once with the
    // placeholder, and is not asked for again.
    m_logos.insert(file, Logo{});
    if (!cache || !Net::isWebAddress(address))
        return;
    // The cached file is looked at on the pool.
    cache->resolveEntries(
        {{ftbLogoCacheBase, "logos/" + file, {}}}, this,
        [this, file, address](const QList<MetaEntry::Ptr>& entries) { fetchLogo(file, address, entries.first()); });
}

void ListModel::fetchLogo(const QString& file, const QUrl& address, const MetaEntry::Ptr& entry)
{
    // Runs when the cache lookup answers, so the entry is searched for by name instead of being
    // held across the wait.
    const auto found = m_logos.find(file);
    if (found == m_logos.end())
        return;
    Logo& logo = *found;
    logo.fullPath = entry->getFullPath();
    if (logo.fullPath.isEmpty())
        return;
    auto job = makeShared<NetJob>(QString("FTB Icon Download %1").arg(file), m_net);
    job->setAskRetry(false);
    job->addNetAction(Net::Download::makeCached(address, entry));
    connect(job.get(), &NetJob::failed, this, [this, file] { logoFailed(file); });
    connect(job.get(), &NetJob::finished, this, [this, file] { logoLoaded(file); });
    // Stored before start(), so that an ending reported from within start() finds the job to
    // clear, and the destructor can abort a download still running.
    logo.job = job;
    job->start();
}

void ListModel::logoFailed(const QString& logo)
{
    const auto entry = m_logos.find(logo);
    if (entry != m_logos.end())
        entry->job.reset();
}

void ListModel::logoLoaded(const QString& logo)
{
    const auto entry = m_logos.find(logo);
    if (entry == m_logos.end())
        return;
    // Dropping the job marks the download as over; fullPath stays, as the decoder and getLogo()
    // still need it.
    entry->job.reset();
    // After a failure this shows whatever the cache held already.
    m_decoder.decode(entry->fullPath, [this, logo](const QImage& image) {
        // Decoding answers later, hence the new lookup. A null image leaves the icon empty, and
        // the rows keep the placeholder.
        const auto decoded = m_logos.find(logo);
        if (decoded == m_logos.end() || image.isNull())
            return;
        decoded->icon = QIcon(QPixmap::fromImage(image));
        // Rows are matched by logo name, not by pack, because several packs can share one logo.
        repaintLogo(logo, [](const FTB::Modpack& pack) { return pack.logoName; });
    });
}

}  // namespace Ftb
