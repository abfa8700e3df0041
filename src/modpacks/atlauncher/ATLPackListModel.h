#pragma once

#include <QString>

#include "modpacks/LoadedLogoPackList.h"
#include "modpacks/PackListRequest.h"
#include "modpacks/atlauncher/ATLPackIndex.h"

namespace Atl {

// The listable packs of the ATLauncher pack index, downloaded once per request; logos are fetched into the
// download cache as rows are painted, and a logo that failed is not asked for again.
class ListModel final : public Modpacks::LoadedLogoPackList<ATLauncher::IndexedPack>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListModel)
public:
    // `net` (with its download cache) outlives the model; `settings` gives the address overrides, may be null.
    ListModel(const Net::Context& net, const SettingsObject* settings, QObject* parent = nullptr);

    // Empties the list and downloads the index again.
    void request();
    // The running index download, else null.
    NetJob::Ptr activeRequest() const { return m_request.job(); }

    // The address of a pack logo on the download host.
    QString logoUrl(const QString& safeName) const;

private:
    // On the pool: the listable packs of an index reply; none when it is unreadable.
    static QList<ATLauncher::IndexedPack> readIndex(const QByteArray& response);

    Modpacks::PackListRequest m_request;
};

// The packs of an index that a player can install: public, not system packs, with at least one version.
// Throws Json::JsonException at the first entry that is not a pack.
QList<ATLauncher::IndexedPack> readListablePacks(const QJsonDocument& document);

// The tool tip of a description (the shortening all pack lists share).
QString shortenedPackDescription(const QString& description);

}  // namespace Atl
