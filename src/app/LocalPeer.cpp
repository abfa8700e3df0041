#include "LocalPeer.h"

#include <sys/stat.h>
#include <QDebug>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include "filesystem/PathUtils.h"
#include "platform/LockedFile.h"
#include "platform/UserRuntimeFolder.h"

namespace {
const QByteArray localPeerAck = "ack";

// Reading state of one incoming connection; lives as long as the socket.
struct IncomingPeerMessage
{
    qint64 expected = -1;
    QByteArray buffer;
    bool done = false;
};
}  // namespace

LocalPeer::LocalPeer(QObject* parent, const ApplicationId& id) : LocalPeer(parent, id, Platform::userRuntimeFolder()) {}

LocalPeer::LocalPeer(QObject* parent, const ApplicationId& id, const QString& folder)
    : QObject(parent), m_id(id), m_server(new QLocalServer(this))
{
    if (folder.isEmpty()) {
        qWarning() << "No private runtime folder: this launcher cannot see or reach other launcher processes";
        m_lockFile = std::make_unique<LockedFile>();
        return;
    }
    m_socketName = FS::PathCombine(folder, id.toString());
    m_lockFile = std::make_unique<LockedFile>(m_socketName + "-lockfile");
    if (!m_lockFile->open(QIODevice::ReadWrite))
        qWarning() << "Could not open the single-instance lock file" << m_lockFile->fileName() << ":"
                   << m_lockFile->errorString();
}

LocalPeer::~LocalPeer() = default;

void LocalPeer::setReceiveTimeouts(int wholeMessageMs, int stallMs)
{
    m_wholeMessageTimeout = wholeMessageMs;
    m_stallTimeout = stallMs;
}

bool LocalPeer::isClient()
{
    if (m_lockFile->isLocked())
        return false;
    // Without a usable lock file this process runs alone, unable to receive messages.
    if (!m_lockFile->isOpen())
        return false;
    if (!m_lockFile->lock(LockedFile::WriteLock, false))
        return true;

    // The lock proves no live primary owns the socket: whatever is there was left by a crash.
    QLocalServer::removeServer(m_socketName);
    // Qt's access option binds the socket inside a temporary folder made and removed beside it, and that
    // removal waited on the disk before the first window. In a folder only this user can enter, the socket is
    // closed to others right after it is bound instead: no one else can reach it in between.
    const bool privateFolder = Platform::isPrivateUserFolder(QFileInfo(m_socketName).path());
    if (!privateFolder)
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketName))
        qWarning("QtSingleCoreApplication: listen on local socket failed, %s", qPrintable(m_server->errorString()));
    else if (privateFolder && ::chmod(QFile::encodeName(m_server->fullServerName()).constData(), S_IRWXU) != 0)
        qWarning() << "Could not close the local socket" << m_server->fullServerName() << "to other users";
    connect(m_server, &QLocalServer::newConnection, this, &LocalPeer::receiveConnection, Qt::UniqueConnection);
    return false;
}

bool LocalPeer::sendMessage(const QByteArray& message, int timeout)
{
    if (!isClient())
        return false;

    QLocalSocket socket;
    bool connected = false;
    for (int attempt = 0; attempt < 2 && !connected; ++attempt) {
        socket.connectToServer(m_socketName);
        connected = socket.waitForConnected(timeout / 2);
        if (!connected && attempt == 0)
            QThread::msleep(250);
    }
    if (!connected)
        return false;

    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(message.size()), frame.data());
    frame += message;
    socket.write(frame);
    if (!socket.waitForBytesWritten(timeout))
        return false;
    QByteArray reply;
    while (reply.size() < localPeerAck.size()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(timeout))
            break;
        reply += socket.read(localPeerAck.size() - reply.size());
    }
    return reply == localPeerAck;
}

void LocalPeer::receiveConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection())
        acceptConnection(socket);
}

// Reads without blocking: the primary's GUI thread keeps running while a slow client sends.
void LocalPeer::acceptConnection(QLocalSocket* socket)
{
    auto state = std::make_shared<IncomingPeerMessage>();
    auto* wholeTimer = new QTimer(socket);
    auto* stallTimer = new QTimer(socket);
    wholeTimer->setSingleShot(true);
    stallTimer->setSingleShot(true);

    auto drop = [this, socket, state](const char* why) {
        if (state->done)
            return;
        state->done = true;
        m_log.warn(QString("Dropped a single-instance message: ") + why);
        socket->abort();
        socket->deleteLater();
    };
    connect(wholeTimer, &QTimer::timeout, socket, [drop] { drop("it did not arrive in time"); });
    connect(stallTimer, &QTimer::timeout, socket, [drop] { drop("the sender stalled"); });
    connect(socket, &QLocalSocket::disconnected, socket, [socket, state] {
        state->done = true;
        socket->deleteLater();
    });

    auto read = [this, socket, state, stallTimer, wholeTimer, drop] {
        if (state->done)
            return;
        if (state->expected < 0) {
            if (socket->bytesAvailable() < 4)
                return;
            char header[4];
            socket->read(header, 4);
            const quint32 length = qFromBigEndian<quint32>(header);
            if (length > maxMessageSize) {
                drop("it is too long");
                return;
            }
            state->expected = length;
            state->buffer.reserve(length);
        }
        state->buffer += socket->read(state->expected - state->buffer.size());
        if (state->buffer.size() < state->expected) {
            stallTimer->start(m_stallTimeout);
            return;
        }
        state->done = true;
        stallTimer->stop();
        wholeTimer->stop();
        socket->write(localPeerAck);
        socket->flush();
        socket->disconnectFromServer();
        emit messageReceived(state->buffer);
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    wholeTimer->start(m_wholeMessageTimeout);
    read();
}
