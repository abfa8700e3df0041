#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class TokenVault;

// What the session needs from the launcher: the network, the site's address and the seal for the token
// file. Without a vault the token is held for the running launcher only.
struct QuillmereSessionContext
{
    QNetworkAccessManager* network = nullptr;
    QUrl origin;
    std::shared_ptr<TokenVault> vault;
};

// The launcher's one connection to the community site: the device-code sign-in, the protected token file,
// the player's community profile kept fresh, and the requests of the site's launcher API.
class QuillmereSession final : public QObject
{
    Q_OBJECT
public:
    // How long the session waits. Tests shrink the intervals and move the clock by hand.
    struct Timing
    {
        // Every interval the timers wait is multiplied by this.
        double scale = 1.0;
        // Milliseconds since any fixed start; a monotonic clock when empty.
        std::function<qint64()> clock;
        // Told the (unscaled) delay each time a device-token poll is scheduled.
        std::function<void(int)> pollScheduled;
    };

    static constexpr qsizetype maxBodySize = 2097152;
    static constexpr const char* tokenFileName = "discord-session.dpapi";

    QuillmereSession(const QuillmereSessionContext& context, QObject* parent);
    Q_DISABLE_COPY_MOVE(QuillmereSession)

    void setTiming(Timing timing);
    void setFrench(bool french) { m_french = french; }

    bool hasToken() const { return !m_token.isEmpty(); }
    bool isBusy() const { return m_busy; }
    QJsonObject profile() const { return m_profile; }
    QString statusText() const { return m_status; }
    // The delay (unscaled, in ms) of the next device-token poll.
    int pollInterval() const { return m_pollInterval; }
    QUrl origin() const { return m_origin; }

    static bool validProfile(const QJsonObject& profile);

    // Sets the token file's folder and adopts the token stored there.
    void restore(const QString& dataFolder);
    void start();
    void poll();
    void refresh();
    void disconnectAccount();
    void clearCredentials();
    void restoreToken(const QByteArray& bytes);
    void saveToken(const std::function<void()>& done);

    // One API request each; the caller owns the reply. Null when refused (nothing is sent).
    QNetworkReply* feed(const QString& kind, bool french);
    QNetworkReply* photo(const QString& postId);
    QNetworkReply* mapTicket();
    QNetworkReply* residents();

signals:
    void changed();
    void credentialsChanged();
    void browserRequested(const QUrl& url);

private:
    void restoreFromFile();
    QNetworkReply* request(const QString& path, const QJsonObject& body, bool post);
    QString text(const char* french, const char* english) const;
    void finish(const QString& status);
    void armPoll(int intervalMs);
    qint64 now() const;

    void onStartReply(QNetworkReply* reply, int stamp);
    void onPollReply(QNetworkReply* reply, int stamp);
    void onProfileReply(QNetworkReply* reply, int stamp);

    QNetworkAccessManager* m_network;
    QUrl m_origin;
    std::shared_ptr<TokenVault> m_vault;
    Timing m_timing;
    QPointer<QNetworkReply> m_reply;
    QTimer m_pollTimer;
    QTimer m_profileTimer;
    qint64 m_deviceCodeAcceptedAt = -1;
    QElapsedTimer m_monotonic;
    QString m_token;
    QString m_deviceCode;
    QString m_status;
    QString m_tokenFile;
    QJsonObject m_profile;
    int m_generation = 0;
    int m_pollInterval = 5000;
    bool m_busy = false;
    bool m_french = true;
};
