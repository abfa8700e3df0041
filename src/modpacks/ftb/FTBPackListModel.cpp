#include "FTBPackListModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <cmath>
#include <limits>
#include <optional>

#include "modpacks/ModpackLogging.h"
#include "modpacks/PackFiles.h"
#include "modpacks/PackListReply.h"
#include "modpacks/ftb/FTBUrls.h"
#include "net/Download.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "util/Json.h"

namespace Ftb {

namespace {
const QString ftbLogoCacheBase = "FTBPacks";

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
    : PackRecordList(parent), m_net(net), m_settings(settings)
{}

ListModel::~ListModel()
{
    // Their endings must not reach a half-destroyed model.
    if (m_currentJob) {
        m_currentJob->disconnect(this);
        m_currentJob->abort();
    }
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
            return QVariant::fromValue(pack);
        default:
            return {};
    }
}

void ListModel::startRequest(const QString& name,
                             const QString& path,
                             void (ListModel::*succeeded)(QByteArray*),
                             void (ListModel::*failed)(const QString&))
{
    auto job = makeShared<NetJob>(name, m_net);
    auto [download, response] = Net::Download::makeByteArray(QUrl(FTB::apiBaseUrl(m_settings) + path));
    job->addNetAction(download);
    m_currentJob = job;
    connect(job.get(), &NetJob::succeeded, this, [this, job = job.get(), response = response, succeeded] {
        if (m_currentJob.get() == job)
            (this->*succeeded)(response);
    });
    connect(job.get(), &NetJob::failed, this, [this, job = job.get(), failed](const QString& reason) {
        if (m_currentJob.get() == job)
            (this->*failed)(reason);
    });
    job->start();
}

void ListModel::request()
{
    if (m_currentJob) {
        m_currentJob->disconnect(this);
        m_currentJob->abort();
        m_currentJob.reset();
    }
    m_aborted = false;
    replacePacks({});
    startRequest("Ftb::Request", "/modpack/all", &ListModel::requestFinished, &ListModel::requestFailed);
}

void ListModel::abortRequest()
{
    if (!m_currentJob)
        return;
    NetJob::Ptr job = std::move(m_currentJob);
    m_aborted = job->abort();
}

void ListModel::requestFinished(QByteArray* responsePtr)
{
    const QByteArray body = std::exchange(*responsePtr, QByteArray());
    m_currentJob.reset();
    m_remainingPacks.clear();

    const std::optional<QJsonDocument> document = Modpacks::parsePackListReply(body, "FTB");
    if (!document)
        return;
    for (const QJsonValue& id : document->object().value("packs").toArray())
        m_remainingPacks.append(ftbListedId(id));
    if (m_remainingPacks.isEmpty())
        return;
    m_currentPack = m_remainingPacks.first();
    requestPack();
}

void ListModel::requestFailed(const QString& reason)
{
    Q_UNUSED(reason)
    m_currentJob.reset();
    m_remainingPacks.clear();
}

void ListModel::requestPack()
{
    startRequest("Ftb::Search", QString("/modpack/%1").arg(m_currentPack), &ListModel::packRequestFinished,
                 &ListModel::packRequestFailed);
}

void ListModel::packRequestFinished(QByteArray* responsePtr)
{
    if (!m_currentJob || m_aborted)
        return;
    const QByteArray body = std::exchange(*responsePtr, QByteArray());
    m_currentJob.reset();
    m_remainingPacks.removeOne(m_currentPack);

    const std::optional<QJsonDocument> document = Modpacks::parsePackListReply(body, "FTB");
    if (!document)
        return;
    FTB::Modpack pack;
    try {
        QJsonObject object = document->object();
        FTB::loadModpack(pack, object);
    } catch (const Json::JsonException& e) {
        qCDebug(modpackLogC) << QString::fromUtf8(body);
        qCWarning(modpackLogC) << "Error while reading pack manifest from FTB:" << e.cause();
        return;
    }
    if (pack.versions.isEmpty()) {
        qCWarning(modpackLogC).noquote() << "FTB Pack" << pack.id << "ignored. reason: lacking any versions";
    } else {
        appendPacks({pack});
    }
    if (m_remainingPacks.isEmpty())
        return;
    m_currentPack = m_remainingPacks.first();
    requestPack();
}

void ListModel::packRequestFailed(const QString& reason)
{
    Q_UNUSED(reason)
    m_currentJob.reset();
    m_remainingPacks.removeOne(m_currentPack);
}

void ListModel::getLogo(const QString& logo, const QString& logoUrl, const LogoCallback& callback)
{
    const auto known = m_logos.constFind(logo);
    if (known == m_logos.constEnd()) {
        requestLogo(logo, logoUrl);
        return;
    }
    if (!known->fullPath.isEmpty())
        callback(known->fullPath);
}

void ListModel::requestLogo(const QString& file, const QString& url)
{
    if (m_logos.contains(file))
        return;
    HttpMetaCache* cache = m_net.metacache();
    const QUrl address(url);
    Logo& logo = m_logos[file];
    // Without a cache or a web address it ends at once with the placeholder, and is not asked for again.
    if (!cache || !PackFiles::isFetchableUrl(address))
        return;
    MetaEntry::Ptr entry = cache->resolveEntry(ftbLogoCacheBase, "logos/" + file);
    logo.fullPath = entry->getFullPath();
    if (logo.fullPath.isEmpty())
        return;
    auto job = makeShared<NetJob>(QString("FTB Icon Download %1").arg(file), m_net);
    job->setAskRetry(false);
    job->addNetAction(Net::Download::makeCached(address, entry));
    connect(job.get(), &NetJob::failed, this, [this, file] { logoFailed(file); });
    connect(job.get(), &NetJob::finished, this, [this, file] { logoLoaded(file); });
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
    entry->job.reset();
    // After a failure this shows whatever the cache held already.
    entry->icon = QIcon(entry->fullPath);
    repaintLogo(logo, [](const FTB::Modpack& pack) { return pack.logoName; });
}

}  // namespace Ftb
