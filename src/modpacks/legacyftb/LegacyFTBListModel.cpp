/*
 * Serves the rows of one pack list: the packs themselves sit in the base class, and a row's logo
 * is looked up or requested as the row is painted. Filling and adding both hand a complete new
 * list to replacePacks, while removal takes out a single row in place. Painting and getLogo share
 * one way of building a logo's address.
 */
#include "LegacyFTBListModel.h"

#include <QColor>

#include "modpacks/ModpackLogging.h"
#include "modpacks/legacyftb/LegacyFTBUrls.h"

namespace LegacyFTB {

// A failed download may still have an earlier copy in the cache; without one the placeholder stays.
ListModel::ListModel(const Net::Context& net, QObject* parent)
    : PackRecordList(parent)
    , m_net(net)
    , m_logos(makeLogoLoader(net,
                             "FTBPacks",
                             "FTB Icon Download for %1",
                             Modpacks::PackLogoLoader::OnFailure::UseCachedCopy,
                             [](const Modpack& pack) { return pack.logo; }))
{}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    // Broken packs stand out in red, repaired ones in yellow.
    const Modpack* pack = packAt(index);
    if (pack && role == Qt::ForegroundRole) {
        // Broken is tested first because a pack can carry both flags: one with neither old
        // versions nor a current one is marked repaired and broken, and shows red.
        if (pack->broken)
            return QColor(255, 0, 50);
        if (pack->repaired)
            return QColor(244, 229, 66);
        // An empty value leaves the view its normal text colour.
        return {};
    }
    return rowData(index, role, [this](const Modpack& pack) {
        return m_logos->iconOrRequest(pack.logo, logoUrl(pack.logo), "screenshot-placeholder");
    });
}

void ListModel::fill(const ModpackList& list)
{
    replacePacks(list);
}

void ListModel::addPack(const Modpack& pack)
{
    replacePacks(m_packs + ModpackList{pack});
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

QUrl ListModel::logoUrl(const QString& logo) const
{
    // Encoded as one path segment: "a b.png" gives "static/a%20b.png", and a slash in the name
    // becomes "%2F".
    return cdnUrl(m_net, "static/" + QString::fromLatin1(QUrl::toPercentEncoding(logo)));
}

void ListModel::getLogo(const QString& logo, LogoCallback callback)
{
    m_logos->getLogo(logo, logoUrl(logo), std::move(callback));
}

}  // namespace LegacyFTB
