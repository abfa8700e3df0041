#pragma once

#include <QIcon>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "modpacks/LogoDecoder.h"
#include "modpacks/PackListRequest.h"
#include "modpacks/PackRecordList.h"
#include "modpacks/ftb/FTBPackManifest.h"
#include "net/MetaEntry.h"
#include "net/NetJob.h"

class SettingsObject;
namespace Net {
class Context;
}  // namespace Net

namespace Ftb {

// One pack logo in the download cache: its file, its download while it runs, and the icon once it is decoded.
struct Logo
{
    QString fullPath;
    NetJob::Ptr job;
    QIcon icon;
};

// The packs of the FTB API: the list of ids, then one pack after another, each added as it arrives. Logos
// are fetched into the download cache as rows are painted; a logo is asked for once per model.
class ListModel final : public Modpacks::PackRecordList<FTB::Modpack>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListModel)
public:
    // `net` (with its download cache) outlives the model; `settings` gives the address override, may be null.
    ListModel(const Net::Context& net, const SettingsObject* settings, QObject* parent = nullptr);
    ~ListModel() override;

    QVariant data(const QModelIndex& index, int role) const override;

    // Empties the list and loads it again from the start.
    void request();
    // Only while a request runs.
    void abortRequest();
    // Whether the last abort was accepted: the list is then incomplete.
    bool wasAborted() const { return m_aborted; }
    bool isRequestRunning() const { return m_request.isRunning(); }
    // Calls `callback` at once with the logo's cache file when the logo was asked for already (even while it
    // downloads); otherwise starts its download and never calls it.
    void getLogo(const QString& logo, const QString& logoUrl, const LogoCallback& callback);

private:
    // What a pack's reply held; `readable` false stops the list there.
    struct PackRead
    {
        bool readable = false;
        std::optional<FTB::Modpack> pack;
    };
    // On the pool: the ids of the list reply, none when it is unreadable.
    static QList<int> readPackIds(const QByteArray& body);
    static PackRead readPack(const QByteArray& body);
    void packIdsRead(const QList<int>& ids);
    void packRead(const PackRead& read);
    // Asks for the first pack still to come, if any.
    void requestNextPack();
    void requestLogo(const QString& file, const QString& url);
    void fetchLogo(const QString& file, const QUrl& address, const MetaEntry::Ptr& entry);
    void logoLoaded(const QString& logo);
    void logoFailed(const QString& logo);
    // Asks the API for one document, read on the pool by `read` and answered to `answered`.
    template <class Read, class Answered>
    void startRequest(const QString& name,
                      const QString& path,
                      Read read,
                      Answered answered,
                      Modpacks::PackListRequest::Failed failed);

    const Net::Context& m_net;
    const SettingsObject* m_settings;
    QMap<QString, Logo> m_logos;
    Modpacks::PackListRequest m_request;
    bool m_aborted = false;
    QList<int> m_remainingPacks;
    int m_currentPack = 0;
    // After everything its answers use.
    Modpacks::LogoDecoder m_decoder;
};

}  // namespace Ftb
