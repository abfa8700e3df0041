#pragma once

#include <QImage>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "accounts/AccountData.h"
#include "net/Download.h"
#include "net/NetJob.h"
#include "skins/SkinServices.h"
#include "skins/WaitTask.h"

// What an import left in the skins folder.
struct ImportedSkin
{
    // The installed skin's path, or empty with `failure` set.
    QString path;
    // Its texture, decoded when the file was checked, so the window need not read it again.
    QImage texture;
    QString failure;
};
// Runs on the receiver's thread, unless the receiver went first.
using ImportDone = std::function<void(ImportedSkin)>;

// A skin fetched from outside lands in a temporary file of the skins folder; only a valid skin then moves
// to a free file name of letters, digits, '_' and '-'. No existing file is ever replaced or removed.
namespace SkinImportFile {
// A fresh temporary path in the folder that the library's scan passes over.
QString temporaryPath(const QString& folder);
// Moves a valid skin at `temporary` to a free name made from `wantedName`; answers the new path and its
// texture, or an empty path (the temporary file is removed either way). Disk work for the pool.
ImportedSkin place(const QString& temporary, const QString& folder, const QString& wantedName);
}  // namespace SkinImportFile

// "Import URL": one download of an http(s) address. Run job() (when it is not null), then finish().
class UrlSkinImport final
{
public:
    UrlSkinImport(const SkinServices& services, const QString& folder, const QString& text);
    ~UrlSkinImport();
    Q_DISABLE_COPY_MOVE(UrlSkinImport)

    // False when the text is not an http(s) address; then there is no job.
    bool isValidUrl() const { return m_url.isValid(); }
    NetJob::Ptr job() const { return m_job; }
    // Checks and places the download on the pool once job() ended.
    void finish(QObject* receiver, ImportDone done);

private:
    QUrl m_url;
    QString m_text;
    QString m_folder;
    QString m_temporary;
    NetJob::Ptr m_job;
};

class SkinLateDownload;

// "Import user": the player's profile id by name at the game services, the profile at the session server,
// then the skin it names. Run job() (when it is not null), then finish().
class PlayerSkinImport final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlayerSkinImport)
public:
    PlayerSkinImport(const SkinServices& services, const QString& folder, const QString& name);
    ~PlayerSkinImport() override;

    // The profile id of a name look-up's reply (empty when it names none); nothing when it is not JSON.
    static std::optional<QString> lookedUpId(const QByteArray& reply);
    // The session server's address of the profile with that id.
    static QUrl profileUrl(const QString& sessionServer, const QString& id);

    NetJob::Ptr job() const { return m_job; }
    // Checks and places the skin on the pool once job() ended; a failure says why in the player's words.
    void finish(QObject* receiver, ImportDone done);
    // Why nothing was sent, when there is no job.
    QString failureReason() const { return m_failure; }
    // What the session server said of the player: skin URL and variant, current cape.
    const MinecraftProfile& profile() const { return m_profile; }

private:
    // Player names are 1 to 16 letters, digits or '_'; another text sends nothing.
    static bool isPlayerName(const QString& name);
    void idReceived();
    void profileReceived();

    SkinServices m_services;
    QString m_folder;
    QString m_name;
    QString m_temporary;
    QString m_failure;
    MinecraftProfile m_profile;
    NetJob::Ptr m_job;
    shared_qobject_ptr<WaitTask> m_idGate;
    shared_qobject_ptr<WaitTask> m_profileGate;
    Net::Download::Ptr m_lookup;
    QByteArray* m_lookupReply = nullptr;
    shared_qobject_ptr<SkinLateDownload> m_profileRequest;
    QByteArray* m_profileReply = nullptr;
    shared_qobject_ptr<SkinLateDownload> m_skinRequest;
};
