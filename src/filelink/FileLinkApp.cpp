/*
 * Creates file links in a process of its own, for a launcher it reaches over a local socket. The
 * constructor reads the options and joins the server; from then on the socket's signals drive the
 * work. Incoming data is gathered until a request is complete, its links are made one after
 * another, and the results go back over the same socket. The process then stays up until the other
 * side disconnects.
 */
#include "FileLinkApp.h"

#include <QCommandLineParser>
#include <QDebug>

#include "base/BuildConfig.h"
#include "filesystem/LinkProtocol.h"
#include "filesystem/StdPath.h"

namespace {
// Anything but an empty value, "0" or "false" in any case counts as on, so "1" and "TRUE" do and
// "False" doesn't.
bool hardLinkOptionValue(const QString& value)
{
    const QString lower = value.toLower();
    return !(lower.isEmpty() || lower == "0" || lower == "false");
}
}  // namespace

FileLinkApp::FileLinkApp(int& argc, char** argv) : QCoreApplication(argc, argv)
{
    setOrganizationName(BuildConfig.applicationName);
    setOrganizationDomain(BuildConfig.organisationDomain);
    setApplicationName(BuildConfig.applicationName + "FileLink");
    setApplicationVersion(BuildConfig.printableVersionString() + "\n" + BuildConfig.gitCommit);

    QCommandLineParser parser;
    parser.setApplicationDescription(tr("a batch MKLINK program for windows to be used with tavrolauncher"));
    parser.addOptions({
        {{"s", "server"}, tr("Join the specified server on launch"), tr("pipe name")},
        {{"H", "hard"}, tr("use hard links instead of symbolic"), tr("true/false")},
    });
    parser.addHelpOption();
    parser.addVersionOption();
    // Ends the process by itself for the help and version options and for options it doesn't know.
    parser.process(arguments());

    m_useHardLinks = parser.isSet("hard") && hardLinkOptionValue(parser.value("hard"));

    qDebug() << "link program launched";
    const QString server = parser.value("server");
    if (server.isEmpty()) {
        qDebug() << "no server to join";
        m_status = Failed;
        exit(0);
        return;
    }
    qDebug() << "joining server" << server;
    joinServer(server);
}

FileLinkApp::~FileLinkApp()
{
    qDebug() << "link program shutting down";
}

void FileLinkApp::joinServer(const QString& server)
{
    m_blockSize = 0;
    // The handlers are connected before connectToServer(), which can report a connection or an
    // error before it returns.
    connect(&m_socket, &QLocalSocket::connected, this, [this] {
        m_connected = true;
        qDebug() << "connected to server";
    });
    connect(&m_socket, &QLocalSocket::readyRead, this, &FileLinkApp::readPathPairs);
    connect(&m_socket, &QLocalSocket::errorOccurred, this, &FileLinkApp::socketError);
    connect(&m_socket, &QLocalSocket::disconnected, this, [this] {
        qDebug() << "disconnected from server, should exit";
        m_status = Succeeded;
        exit(0);
    });
    m_socket.connectToServer(server, QIODevice::ReadWrite);
}

// A request may arrive over several readyRead signals. On NeedMore the method just waits for the
// next one; m_blockSize keeps its value between the calls, while the list of links starts empty
// each time.
void FileLinkApp::readPathPairs()
{
    m_linksToMake.clear();
    qDebug() << "Reading path pairs from server";
    qDebug() << "bytes available" << m_socket.bytesAvailable();
    const auto state = FS::LinkProtocol::readRequest(m_socket, m_blockSize, m_linksToMake);
    if (state == FS::LinkProtocol::ReadState::NeedMore)
        return;
    // None of the links is made from a block that can't be read.
    if (state == FS::LinkProtocol::ReadState::Malformed) {
        qWarning() << "The launcher sent a malformed request block";
        m_status = Failed;
        m_socket.disconnectFromServer();
        return;
    }
    qDebug() << "numLinks" << m_linksToMake.size();
    for (const FS::LinkPair& pair : m_linksToMake)
        qDebug() << "link" << pair.src << "to" << pair.dst;
    runLink();
}

void FileLinkApp::runLink()
{
    qDebug() << "creating links";
    m_results.clear();
    for (const FS::LinkPair& pair : m_linksToMake) {
        // Chosen for each pair, since the kind depends on the source as well as on the option.
        const FS::LinkKind kind = FS::linkKindFor(pair.src, m_useHardLinks);
        qDebug() << FS::linkKindLogText(kind) << pair.src << "to" << pair.dst;
        std::error_code err;
        FS::makeLink(pair, kind, err);
        // A failed pair doesn't stop the rest. Both branches append a result, so the answer has
        // one entry per requested pair, in the same order.
        if (err) {
            const QString message = FS::systemErrorText(err);
            qWarning() << "Failed to link files:" << message;
            qDebug() << "Source file:" << pair.src;
            qDebug() << "Destination file:" << pair.dst;
            qDebug() << "Error category:" << err.category().name();
            qDebug() << "Error code:" << err.value();
            m_results.append({pair.src, pair.dst, message, err.value()});
        } else {
            m_results.append({pair.src, pair.dst, QStringLiteral(""), 0});
        }
    }
    sendResults();
    qDebug() << "done, should exit soon";
}

void FileLinkApp::sendResults()
{
    const QByteArray block = FS::LinkProtocol::encodeResults(m_results);
    qDebug() << "About to write block of size:" << block.size() - 4;
    // write() may only queue the block, and flush() hands over what the socket takes at once.
    // Ending is left to the disconnection, so the event loop can still send the remainder.
    const qint64 written = m_socket.write(block);
    const bool flushed = m_socket.flush();
    qDebug() << "block flushed" << written << (flushed ? "true" : "false");
}

// An error before the connection has no disconnection to follow it, so this method ends the
// program itself. That exit is queued because the error can arrive inside the constructor, when no
// event loop is running yet for exit() to end.
void FileLinkApp::socketError(QLocalSocket::LocalSocketError error)
{
    m_status = Failed;
    switch (error) {
        case QLocalSocket::ConnectionRefusedError:
            qDebug() << "The connection was refused by the peer. Make sure the server is running, and check that "
                        "the server name is correct.";
            break;
        case QLocalSocket::PeerClosedError:
            qDebug() << "The connection was closed by the peer. ";
            break;
        case QLocalSocket::ServerNotFoundError:
            qDebug() << "The host was not found. Please make sure that the server is running and that the server "
                        "name is correct.";
            break;
        default:
            qDebug() << "The following error occurred:" << m_socket.errorString();
            break;
    }
    // Once connected, the disconnection ends the program.
    if (m_connected)
        return;
    // Never connected: nothing would ever end the event loop, so end the program with a failure.
    QMetaObject::invokeMethod(
        this, [] { exit(1); }, Qt::QueuedConnection);
}
