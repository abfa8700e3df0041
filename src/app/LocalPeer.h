#pragma once

#include <QObject>
#include <memory>

#include "app/ApplicationId.h"
#include "app/PeerMessageLog.h"

class QLocalServer;
class QLocalSocket;
class LockedFile;

// Single-instance channel: the first process on an id holds the lock and listens; later ones become
// clients that hand one length-prefixed message to it and wait for "ack".
class LocalPeer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalPeer)
public:
    // Longest message the primary accepts; larger announced lengths are dropped unread.
    static constexpr quint32 maxMessageSize = 64 * 1024;

    LocalPeer(QObject* parent, const ApplicationId& id);
    // The lock file and socket go into the given folder instead of the user's runtime folder.
    LocalPeer(QObject* parent, const ApplicationId& id, const QString& folder);
    ~LocalPeer() override;

    bool isClient();
    bool sendMessage(const QByteArray& message, int timeout);
    ApplicationId applicationId() const { return m_id; }
    QString socketName() const { return m_socketName; }

    // How long the primary waits for a whole message, and for the next piece of one.
    void setReceiveTimeouts(int wholeMessageMs, int stallMs);

Q_SIGNALS:
    void messageReceived(const QByteArray& message);

private:
    void receiveConnection();
    void acceptConnection(QLocalSocket* socket);

    ApplicationId m_id;
    QString m_socketName;
    QLocalServer* m_server = nullptr;
    std::unique_ptr<LockedFile> m_lockFile;
    PeerMessageLog m_log;
    int m_wholeMessageTimeout = 30000;
    int m_stallTimeout = 2000;
};
