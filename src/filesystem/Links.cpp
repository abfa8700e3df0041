/*
 * Plans links by walking source trees, then makes them in this process or hands the list to a
 * helper over a local socket. Both ways share m_links as the plan and report each link by signal.
 * The helper way is driven by events: listen, start the helper on its own thread, send the list to
 * the first accepted connection, gather the results, and finish when the helper has exited. The
 * result flag and block size are reset before each privileged run, since they carry state between
 * those events.
 */
#include "Links.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <filesystem>

#include "base/BuildConfig.h"
#include "filesystem/ExternalLinkFileProcess.h"
#include "filesystem/FileIO.h"
#include "filesystem/LinkProtocol.h"
#include "filesystem/PathUtils.h"
#include "filesystem/StdPath.h"
#include "platform/PeerCredentials.h"
#include "util/StringUtils.h"

namespace fs = std::filesystem;

namespace FS {
namespace {
// The helper's socket is already user-only; the peer check also turns away a process of another user
// that got hold of the connection some other way.
bool linkPeerIsCurrentUser(const QLocalSocket& socket)
{
    return Platform::peerIsCurrentUser(socket.socketDescriptor());
}
}  // namespace

QDebug operator<<(QDebug debug, const LinkPair& pair)
{
    // The saver restores the caller's spacing, which nospace() would otherwise leave switched off
    // for the rest of its line.
    const QDebugStateSaver saver(debug);
    debug.nospace() << "LinkPair{ src: " << pair.src << " , dst: " << pair.dst << " }";
    return debug;
}

LinkKind linkKindFor(const QString& src, bool useHardLinks)
{
    if (useHardLinks)
        return LinkKind::Hard;
    std::error_code err;
    // The error_code overload does not throw: a source that is missing or cannot be looked at
    // counts as no folder and gets a file link.
    return fs::is_directory(toStdPath(src), err) ? LinkKind::DirectorySymlink : LinkKind::FileSymlink;
}

QString linkKindLogText(LinkKind kind)
{
    switch (kind) {
        case LinkKind::Hard:
            return QStringLiteral("making hard link:");
        case LinkKind::DirectorySymlink:
            return QStringLiteral("making directory_symlink:");
        case LinkKind::FileSymlink:
            break;
    }
    return QStringLiteral("making symlink:");
}

void makeLink(const LinkPair& pair, LinkKind kind, std::error_code& err)
{
    // The parents come first because the link calls below create only the link itself and fail
    // when its folder is missing.
    ensureFilePathExists(pair.dst);
    const fs::path src = toStdPath(pair.src);
    const fs::path dst = toStdPath(pair.dst);
    err.clear();
    switch (kind) {
        case LinkKind::Hard:
            fs::create_hard_link(src, dst, err);
            break;
        case LinkKind::DirectorySymlink:
            fs::create_directory_symlink(src, dst, err);
            break;
        case LinkKind::FileSymlink:
            fs::create_symlink(src, dst, err);
            break;
    }
}

QString defaultLinkHelperPath()
{
    return PathCombine(QCoreApplication::applicationDirPath(), BuildConfig.binaryName + "_filelink");
}

void runLinkHelper(const QString& program, const QString& serverName, bool useHardLinks, int timeLimitMs)
{
    const QStringList args{"-s", serverName, "-H", useHardLinks ? "true" : "false"};
    qDebug() << "Running:" << program << args.join(' ');
    // Links need no elevation here, so the helper runs with the launcher's own rights.
    QProcess helper;
    // The helper's output goes straight to the launcher's own streams, so there is no pipe to
    // drain while this blocks.
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    helper.start(program, args);
    // The limit applies to each wait by itself: start, finish, and the end after a kill. At the
    // default 120000 ms the worst case is therefore 360000 ms. A helper that fails to start skips
    // the other two waits.
    if (helper.waitForStarted(timeLimitMs) && !helper.waitForFinished(timeLimitMs)) {
        qWarning() << "The link helper is still running after" << timeLimitMs << "ms; it is stopped";
        helper.kill();
        helper.waitForFinished(timeLimitMs);
    }
    qDebug() << "Process exited";
}

create_link::create_link(const QString& src, const QString& dst, QObject* parent)
    : create_link(QList<LinkPair>{{src, dst}}, parent)
{}

create_link::create_link(const QList<LinkPair>& pairs, QObject* parent)
    : QObject(parent)
    , m_pairs(pairs)
    , m_server(new QLocalServer(this))
    , m_helperRunner([](const QString& serverName, bool useHardLinks) {
        runLinkHelper(defaultLinkHelperPath(), serverName, useHardLinks);
    })
{
    // The access option takes effect when the server starts to listen, so it is set here, ahead of
    // any run.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &create_link::sendRequest);
}

create_link::~create_link() = default;

create_link& create_link::setUseHardLinks(bool useHardLinks)
{
    m_useHardLinks = useHardLinks;
    return *this;
}

create_link& create_link::setRecursive(bool recursive)
{
    m_walker.setRecursive(recursive);
    return *this;
}

create_link& create_link::setMaxDepth(int depth)
{
    m_walker.setMaxDepth(depth);
    return *this;
}

create_link& create_link::setDebugLogging(bool logging)
{
    m_debug = logging;
    return *this;
}

create_link& create_link::setHelperRunner(LinkHelperRunner runner)
{
    m_helperRunner = std::move(runner);
    return *this;
}

// Starts from an empty plan and zero counts each time. After a dry run the plan stays in m_links
// for plannedLinks(), and the result is true whatever the walk found.
bool create_link::operator()(const QString& offset, bool dryRun)
{
    m_linked = 0;
    m_results.clear();
    m_links.clear();
    make_link_list(offset);
    if (dryRun)
        return true;
    return make_links();
}

void create_link::make_link_list(const QString& offset)
{
    // A hard link to a folder is impossible, so hard links always go file by file.
    if (m_useHardLinks)
        m_walker.setRecursive(true);

    // Accepted entries of all pairs go into the same list, so later steps no longer know which
    // pair a link came from.
    const auto take = [this](const TreeEntry& entry) { m_links.append({entry.source, entry.target}); };
    const auto refuse = [](const TreeEntry& entry) {
        qDebug() << "path" << entry.relative << "in black list or not in whitelist";
    };
    for (const LinkPair& pair : m_pairs) {
        // The offset is added on both sides: with the pair /a and /b, the offset "mods" walks
        // /a/mods into /b/mods. An empty offset leaves both roots as they are.
        const QString src = PathCombine(QDir(pair.src).absolutePath(), offset);
        const QString dst = PathCombine(QDir(pair.dst).absolutePath(), offset);
        if (m_debug) {
            if (m_walker.entersFolder(src))
                qDebug().noquote().nospace()
                    << "linking recursively: " << src << " to " << dst << ", max_depth: " << m_walker.maxDepth();
            else
                qDebug() << "linking single file or dir:" << src << "to" << dst;
        }
        m_walker.walk(src, dst, take, refuse);
    }
}

bool create_link::make_links()
{
    m_error.clear();
    for (const LinkPair& link : m_links) {
        // Asked for each link, because one plan can hold both files and folders.
        const LinkKind kind = linkKindFor(link.src, m_useHardLinks);
        if (m_debug)
            qDebug() << linkKindLogText(kind) << link.src << "to" << link.dst;
        makeLink(link, kind, m_error);
        if (m_error) {
            const QString message = systemErrorText(m_error);
            qWarning() << "Failed to link files:" << message;
            qDebug() << "Source file:" << link.src;
            qDebug() << "Destination file:" << link.dst;
            qDebug() << "Error category:" << m_error.category().name();
            qDebug() << "Error code:" << m_error.value();
            emit linkFailed(link.src, link.dst, message, m_error.value());
            // Links made so far stay on disk. If the third of five fails, m_linked is 2, the last
            // two are not tried and no fileLinked is sent for the third.
            return false;
        }
        m_linked++;
        emit fileLinked(link.src, link.dst);
    }
    return !m_error;
}

// The walk runs on the calling thread before this returns; only the helper's part happens in the
// background.
void create_link::runPrivileged(const QString& offset)
{
    m_linked = 0;
    m_results.clear();
    m_links.clear();
    make_link_list(offset);
    startPrivileged();
}

void create_link::runPrivileged(const QList<LinkPair>& plannedLinks)
{
    m_linked = 0;
    m_results.clear();
    m_links = plannedLinks;
    startPrivileged();
}

void create_link::startPrivileged()
{
    m_resultsReceived = false;
    // A new connection begins with a size field. A size left from an earlier run would make the
    // reader take that field for part of the body.
    m_resultBlockSize = 0;
    const QString serverName = BuildConfig.binaryName + "_filelink_server" + StringUtils::getRandomAlphaNumeric();
    qDebug() << "Listening on pipe" << serverName;
    // Listening comes before the helper starts, so the name exists when it tries to connect. On
    // failure finishedPrivileged is sent before runPrivileged returns, so callers must connect to
    // it beforehand.
    if (!m_server->listen(serverName)) {
        qDebug() << "Unable to start local pipe server on" << serverName << ":" << m_server->errorString();
        emit finishedPrivileged(false);
        return;
    }

    // Not a child: should this object go first, the thread still ends and deletes itself.
    auto* process = new ExternalLinkFileProcess(serverName, m_useHardLinks, m_helperRunner);
    // Queued, so helperExited runs from this object's event loop on its own thread, and is dropped
    // if this object is gone by then.
    connect(process, &ExternalLinkFileProcess::processExited, this, &create_link::helperExited, Qt::QueuedConnection);
    connect(process, &QThread::finished, process, &QObject::deleteLater);
    process->start(QThread::InheritPriority);
}

void create_link::sendRequest()
{
    QLocalSocket* socket = m_server->nextPendingConnection();
    if (!socket)
        return;
    if (!linkPeerIsCurrentUser(*socket)) {
        qWarning() << "Refused a link helper connection from another user";
        // The server keeps listening after a refusal, so the real helper can still connect.
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Only the first connection of a run is served.
    m_server->close();

    qDebug() << "Client connected, sending out pairs";
    const QByteArray block = LinkProtocol::encodeRequest(m_links);
    // Less the 4 bytes of the size field: an empty plan is logged as 4, its count alone.
    qDebug() << "About to write block of size:" << block.size() - 4;

    m_helperSocket = socket;
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, &create_link::readResults);
    // A later run may have stored its own socket by the time this one is destroyed; the comparison
    // keeps that newer pointer from being cleared.
    connect(socket, &QObject::destroyed, this, [this, socket] {
        if (m_helperSocket == socket)
            m_helperSocket = nullptr;
    });

    // write() only queues the block and flush() sends what the socket takes now; the event loop
    // sends the rest, so it has to keep running.
    const qint64 written = socket->write(block);
    const bool flushed = socket->flush();
    qDebug() << "block flushed" << written << (flushed ? "true" : "false");
}

// May run several times for one block, since readyRead tells only that some bytes came. An
// incomplete block waits for the next signal, with its size kept in m_resultBlockSize; bytes after
// a complete block are ignored.
void create_link::readResults()
{
    if (!m_helperSocket || m_resultsReceived)
        return;
    qDebug() << "Reading path results from client";
    qDebug() << "bytes available" << m_helperSocket->bytesAvailable();

    QList<LinkResult> results;
    const auto state = LinkProtocol::readResults(*m_helperSocket, m_resultBlockSize, results);
    if (state == LinkProtocol::ReadState::NeedMore) {
        qDebug() << "bytes available" << m_helperSocket->bytesAvailable();
        return;
    }
    if (state == LinkProtocol::ReadState::Malformed) {
        qWarning() << "The link helper sent a malformed result block";
        // m_resultsReceived stays false here, so the run ends with finishedPrivileged(false).
        m_helperSocket->disconnectFromServer();
        return;
    }

    qDebug() << "numResults" << results.size();
    for (const LinkResult& result : results) {
        // Zero stands for success. Unlike the in-process way, a failure does not end the loop:
        // three results with one failure give m_linked 2 and three entries in m_results.
        if (result.err_value != 0) {
            qDebug() << "privileged link fail" << result.src << "to" << result.dst << "code" << result.err_value
                     << result.err_msg;
            emit linkFailed(result.src, result.dst, result.err_msg, result.err_value);
        } else {
            qDebug() << "privileged link success" << result.src << "to" << result.dst;
            m_linked++;
            emit fileLinked(result.src, result.dst);
        }
        m_results.append(result);
    }
    m_resultsReceived = true;
    qDebug() << "results received, closing connection";
    m_helperSocket->disconnectFromServer();
}

void create_link::helperExited()
{
    // A helper that ended without connecting leaves the server listening.
    m_server->close();
    // True tells that a whole result block arrived, even if every link in it failed; those
    // failures are told by linkFailed.
    emit finishedPrivileged(m_resultsReceived);
}
}  // namespace FS
