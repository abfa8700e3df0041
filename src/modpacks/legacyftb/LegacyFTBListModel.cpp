#include "LegacyFTBListModel.h"

#include <QColor>
#include <QFileInfo>
#include <QSize>

#include "filesystem/ConfinedPath.h"
#include "modpacks/ModpackLogging.h"
#include "modpacks/legacyftb/LegacyFTBUrls.h"
#include "net/ApiDownload.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "net/NetJob.h"

namespace LegacyFTB {

QString shortenedLegacyFtbDescription(const QString& description)
{
    if (description.size() <= 100)
        return description;
    const QString start = description.left(97);
    QString cut = start;
    const qsizetype lineBreak = start.lastIndexOf("<br>");
    if (lineBreak >= 0)
        cut = start.left(lineBreak);
    const qsizetype space = start.lastIndexOf(' ');
    if (space >= 0 && space < cut.size())
        cut = cut.left(space);
    return cut + "...";
}

ListModel::ListModel(const Net::Context& net, QObject* parent) : QAbstractListModel(parent), m_net(net) {}

ListModel::~ListModel()
{
    for (const QPointer<NetJob>& job : m_logoJobs) {
        if (!job)
            continue;
        disconnect(job, nullptr, this, nullptr);
        job->abort();
    }
}

int ListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_packs.size());
}

int ListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    if (size_t(row) >= size_t(m_packs.size()) || index.column() < 0 || index.model() != this)
        return QString("INVALID INDEX %1").arg(row);
    const Modpack& pack = m_packs.at(row);
    switch (role) {
        case Qt::DisplayRole:
        case Qt::UserRole + 1:
            return pack.name;
        case Qt::DecorationRole: {
            const auto icon = m_logoIcons.constFind(pack.logo);
            if (icon != m_logoIcons.constEnd())
                return *icon;
            // A view asks for the rows it paints: only their logos are fetched.
            const_cast<ListModel*>(this)->requestLogo(pack.logo);
            return QIcon::fromTheme("screenshot-placeholder");
        }
        case Qt::ToolTipRole:
            return shortenedLegacyFtbDescription(pack.description);
        case Qt::ForegroundRole:
            if (pack.broken)
                return QColor(255, 0, 50);
            if (pack.repaired)
                return QColor(244, 229, 66);
            return {};
        case Qt::SizeHintRole:
            return QSize(0, 58);
        case Qt::UserRole:
            return QVariant::fromValue(pack);
        case Qt::UserRole + 2:
            return pack.description;
        case Qt::UserRole + 3:
            return false;
        default:
            return {};
    }
}

void ListModel::fill(const ModpackList& list)
{
    beginResetModel();
    m_packs = list;
    endResetModel();
}

void ListModel::addPack(const Modpack& pack)
{
    beginResetModel();
    m_packs.append(pack);
    endResetModel();
}

void ListModel::remove(int row)
{
    if (row < 0 || row >= m_packs.size()) {
        qCWarning(modpackLogC) << "Attempt to remove FTB modpacks with invalid row" << row;
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    m_packs.removeAt(row);
    endRemoveRows();
}

QString ListModel::logoPath(const QString& logo) const
{
    HttpMetaCache* cache = m_net.metacache();
    return cache ? cache->resolveEntry("FTBPacks", "logos/" + logo)->getFullPath() : QString();
}

void ListModel::getLogo(const QString& logo, LogoCallback callback)
{
    if (m_logoIcons.contains(logo)) {
        callback(logoPath(logo));
        return;
    }
    m_logoWaiters.insert(logo, std::move(callback));
    requestLogo(logo);
}

void ListModel::requestLogo(const QString& logo)
{
    if (m_pendingLogos.contains(logo) || m_unavailableLogos.contains(logo))
        return;
    // The name comes from the server's list and becomes a cache path and part of an address.
    HttpMetaCache* cache = m_net.metacache();
    if (!FS::ConfinedPath::isOneName(logo) || !cache) {
        m_unavailableLogos.append(logo);
        m_logoWaiters.remove(logo);
        return;
    }
    MetaEntry::Ptr entry = cache->resolveEntry("FTBPacks", "logos/" + logo);
    const QString path = entry->getFullPath();
    auto* job = new NetJob(QString("FTB Icon Download for %1").arg(logo), m_net);
    job->setParent(this);
    job->setAskRetry(false);
    job->addNetAction(Net::ApiDownload::makeCached(
        cdnUrl(m_net, "static/" + QString::fromLatin1(QUrl::toPercentEncoding(logo))), entry));
    connect(job, &NetJob::failed, this, [this, logo] { m_unavailableLogos.append(logo); });
    connect(job, &NetJob::finished, this, [this, job, logo, path] {
        job->deleteLater();
        logoEnded(logo, path);
    });
    m_pendingLogos.append(logo);
    m_logoJobs.append(job);
    m_logoJobs.removeAll(nullptr);
    job->start();
}

void ListModel::logoEnded(const QString& logo, const QString& path)
{
    m_pendingLogos.removeAll(logo);
    // A failed download may still have an earlier copy in the cache; without one the placeholder stays.
    if (!QFileInfo::exists(path)) {
        m_logoWaiters.remove(logo);
        return;
    }
    m_logoIcons.insert(logo, QIcon(path));
    for (int row = 0; row < m_packs.size(); ++row) {
        if (m_packs.at(row).logo == logo)
            emit dataChanged(index(row), index(row), {Qt::DecorationRole});
    }
    if (const LogoCallback callback = m_logoWaiters.take(logo))
        callback(path);
}

}  // namespace LegacyFTB
