#pragma once

#include <QString>

#include "modpacks/PackRecordList.h"
#include "modpacks/atlauncher/ATLPackIndex.h"
#include "net/NetJob.h"

class SettingsObject;
namespace Net {
class Context;
}  // namespace Net

namespace Atl {

// The listable packs of the ATLauncher pack index, downloaded once per request; logos are fetched into the
// download cache as rows are painted, and a logo that failed is not asked for again.
class ListModel final : public Modpacks::PackRecordList<ATLauncher::IndexedPack>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListModel)
public:
    // `net` (with its download cache) outlives the model; `settings` gives the address overrides, may be null.
    ListModel(const Net::Context& net, const SettingsObject* settings, QObject* parent = nullptr);
    ~ListModel() override;

    QVariant data(const QModelIndex& index, int role) const override;

    // Empties the list and downloads the index again.
    void request();
    // The running index download, else null.
    NetJob::Ptr activeRequest() const { return m_listJob; }
    // Calls `callback` with the logo's cache file once it is there: at once when it is loaded already, never
    // when its download fails. A later call for the same logo replaces a waiting callback.
    void getLogo(const QString& logo, const QString& logoUrl, LogoCallback callback);

    // The address of a pack logo on the download host.
    QString logoUrl(const QString& safeName) const;

private Q_SLOTS:
    void requestFinished(QByteArray* responsePtr);
    void requestFailed(QString reason);

private:
    const Net::Context& m_net;
    const SettingsObject* m_settings;
    Modpacks::PackLogoLoader* m_logos;
    NetJob::Ptr m_listJob;
};

// The packs of an index that a player can install: public, not system packs, with at least one version.
// Throws Json::JsonException at the first entry that is not a pack.
QList<ATLauncher::IndexedPack> readListablePacks(const QJsonDocument& document);

// The tool tip of a description (the shortening all pack lists share).
QString shortenedPackDescription(const QString& description);

}  // namespace Atl
