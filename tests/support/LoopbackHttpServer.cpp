/*
 * Answers HTTP requests from a table of handlers, with responses that can be delayed, paced,
 * chunked, cut short or generated. Bytes gather in a buffer for each socket; readFrom takes one
 * complete request at a time, logs it and passes the handler's answer to respond, which leads
 * through sendHead and a body sender to finishResponse. That last step turns to the next buffered
 * request, so a connection's requests are answered in order. Timers and socket signals look the
 * connection up in m_open again, because the socket may have disconnected in the meantime.
 */
#include "LoopbackHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

// Lives as a child of its socket, so it stays valid until the socket's deferred deletion even when the
// socket disconnects in the middle of a call chain.
struct LoopbackHttpServer::Connection : QObject
{
    explicit Connection(QTcpSocket* s) : QObject(s), socket(s) {}
    QTcpSocket* socket;
    QByteArray buffer;
    bool busy = false;     // a response is on its way; further requests wait in the buffer
    bool counted = false;  // counted in the in-flight requests
    Response response;
    qint64 sent = 0;
    bool draining = false;  // a generated body waits for the socket to drain
};

namespace {
QByteArray reasonPhrase(int status)
{
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 203:
            return "Non-Authoritative Information";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

QByteArray headerIn(const LoopbackHttpServer::HeaderList& headers, const QByteArray& name)
{
    for (const auto& pair : headers)
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    return {};
}

// One piece of the generated body plus one period of its pattern, so any offset can be cut out of it.
const QByteArray& generatedPattern()
{
    static const QByteArray pattern = [] {
        // The furthest cut starts at offset 250 and takes 65536 bytes, so it ends at 65786, within
        // the 65787 bytes held here.
        QByteArray bytes(64 * 1024 + 251, Qt::Uninitialized);
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = LoopbackHttpServer::Response::generatedByte(i);
        return bytes;
    }();
    return pattern;
}

// The method is upper-cased but the path is kept as written, so "/a.txt" and "/A.txt" are
// different routes. A HEAD request needs a route of its own, or it gets the 404.
QString routeKey(const QByteArray& method, const QString& path)
{
    return QString::fromLatin1(method.toUpper()) + ' ' + path;
}
}  // namespace

QByteArray LoopbackHttpServer::Request::header(const QByteArray& name) const
{
    return headerIn(headers, name);
}

bool LoopbackHttpServer::Request::hasHeader(const QByteArray& name) const
{
    for (const auto& pair : headers)
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::ok(const QByteArray& body)
{
    return withStatus(200, body);
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::withStatus(int status, const QByteArray& body)
{
    Response response;
    response.status = status;
    response.body = body;
    return response;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::generated(qint64 size)
{
    Response response;
    response.generatedSize = size;
    return response;
}

// Changes a copy, as the other modifiers do, so one Response can be the base for several variants.
// The header is appended: a name given twice is sent twice.
LoopbackHttpServer::Response LoopbackHttpServer::Response::header(const QByteArray& name, const QByteArray& value) const
{
    Response copy = *this;
    copy.headers.append({name, value});
    return copy;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::delayed(int ms) const
{
    Response copy = *this;
    copy.headerDelayMs = ms;
    return copy;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::slow(int pieceSize, int pauseMs) const
{
    Response copy = *this;
    copy.chunkSize = pieceSize;
    copy.chunkDelayMs = pauseMs;
    return copy;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::chunked() const
{
    Response copy = *this;
    copy.chunkedEncoding = true;
    return copy;
}

// sendBodyPiece applies the limit: zero closes right after the head, a negative value means no
// cut. Without chunked encoding the head still states the full length, so the client can tell that
// bytes are missing.
LoopbackHttpServer::Response LoopbackHttpServer::Response::dropAfter(qint64 bytes) const
{
    Response copy = *this;
    copy.dropAfterBytes = bytes;
    return copy;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::ignoringEtag() const
{
    Response copy = *this;
    copy.honourEtag = false;
    return copy;
}

LoopbackHttpServer::LoopbackHttpServer(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    m_server.close();
    for (auto it = m_open.begin(); it != m_open.end(); ++it) {
        // Without this, abort() would run the disconnected handler, which takes the socket out of
        // m_open and so changes the hash under this loop.
        it.key()->disconnect(this);
        it.key()->abort();
    }
}

bool LoopbackHttpServer::start()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 LoopbackHttpServer::port() const
{
    return m_server.serverPort();
}

QUrl LoopbackHttpServer::url(const QString& pathAndQuery) const
{
    // The path goes in last, so a "%20" in it is not taken for a placeholder of arg().
    return QUrl(QString("http://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery));
}

void LoopbackHttpServer::route(const QByteArray& method, const QString& path, const Response& response)
{
    m_routes.insert(routeKey(method, path), [response](const Request&) { return response; });
}

void LoopbackHttpServer::route(const QByteArray& method, const QString& path, Handler handler)
{
    m_routes.insert(routeKey(method, path), std::move(handler));
}

void LoopbackHttpServer::routeSequence(const QByteArray& method, const QString& path, const QList<Response>& responses)
{
    // answerFor runs a copy of the stored handler, so the position is shared through a pointer; a
    // plain int in the capture would start at 0 again for each request.
    auto next = std::make_shared<int>(0);
    m_routes.insert(routeKey(method, path), [responses, next](const Request&) {
        // With two responses the index runs 0, 1, 1 and so on. An empty list gives -1, for which
        // value() returns the 500.
        const int index = qMin(*next, int(responses.size()) - 1);
        ++*next;
        return responses.value(index, Response::withStatus(500));
    });
}

int LoopbackHttpServer::requestCount(const QString& path) const
{
    int count = 0;
    for (const Request& request : m_requests)
        if (request.path == path)
            ++count;
    return count;
}

void LoopbackHttpServer::clearLog()
{
    m_requests.clear();
    // The maxima restart from the current counts, not from zero, as connections kept alive and
    // requests still being answered go on counting.
    m_maxConnections = m_connections;
    m_maxInFlight = m_inFlight;
}

void LoopbackHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Answers go out at once, not held back waiting for the client's acknowledgement.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto* connection = new Connection(socket);
        m_open.insert(socket, connection);
        m_maxConnections = qMax(m_maxConnections, ++m_connections);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (Connection* c = m_open.value(socket))
                readFrom(c);
        });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
            Connection* c = m_open.value(socket);
            if (c && c->draining)
                sendGeneratedBody(c);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Once the entry is out of m_open, pending timers and later signals find nothing to
            // work on.
            Connection* c = m_open.take(socket);
            if (!c)
                return;
            // A response that was cut or that the client gave up on has not passed through
            // finishResponse, so its in-flight count is given back here.
            if (c->counted)
                --m_inFlight;
            --m_connections;
            socket->deleteLater();
        });
        readFrom(connection);
    }
}

void LoopbackHttpServer::readFrom(Connection* connection)
{
    connection->buffer += connection->socket->readAll();
    // A response that goes out at once is finished before respond returns, and the loop takes the
    // next request. A delayed one leaves busy set, and finishResponse resumes the reading later.
    // The m_open check ends the loop if the socket disconnected during the answer.
    while (!connection->busy && m_open.contains(connection->socket)) {
        Request request;
        if (!parseRequest(connection, request))
            return;
        m_requests.append(request);
        connection->busy = true;
        connection->counted = true;
        m_maxInFlight = qMax(m_maxInFlight, ++m_inFlight);
        respond(connection, answerFor(request), request.method == "HEAD");
    }
}

// Consumes nothing while the request is incomplete, so the next read parses again from its first
// byte and the caller must discard what was filled in. For "GET /a?x=1 HTTP/1.1" without headers,
// headEnd is 19, total is 23, the path "/a" and the query "x=1".
bool LoopbackHttpServer::parseRequest(Connection* connection, Request& request)
{
    const int headEnd = connection->buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    const QList<QByteArray> lines = connection->buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    const QString target = QString::fromLatin1(requestLine.value(1));
    const int queryStart = target.indexOf('?');
    request.path = queryStart < 0 ? target : target.left(queryStart);
    request.query = queryStart < 0 ? QString() : target.mid(queryStart + 1);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // A missing Content-Length converts to 0, so such a request ends at the blank line.
    const qint64 length = request.header("Content-Length").toLongLong();
    const qint64 total = headEnd + 4 + length;
    if (connection->buffer.size() < total)
        return false;
    request.body = connection->buffer.mid(headEnd + 4, length);
    connection->buffer.remove(0, total);
    return true;
}

LoopbackHttpServer::Response LoopbackHttpServer::answerFor(const Request& request)
{
    // Held as a copy, so a handler that replaces its own route stays alive while it runs.
    const Handler handler = m_routes.value(routeKey(request.method, request.path));
    if (!handler)
        return Response::withStatus(404, "not found");
    Response response = handler(request);
    const QByteArray etag = headerIn(response.headers, "ETag");
    if (response.honourEtag && !etag.isEmpty() && request.header("If-None-Match") == etag) {
        response.status = 304;
        response.body.clear();
        response.dropAfterBytes = -1;
    }
    return response;
}

void LoopbackHttpServer::respond(Connection* connection, const Response& response, bool headRequest)
{
    connection->response = response;
    if (headRequest)
        connection->response.body.clear();
    connection->sent = 0;
    if (response.headerDelayMs <= 0) {
        sendHead(connection);
        return;
    }
    QTcpSocket* socket = connection->socket;
    // With the socket as context the timer is dropped when the socket is deleted; the lookup
    // covers the time between disconnect and deletion.
    QTimer::singleShot(response.headerDelayMs, socket, [this, socket] {
        if (Connection* c = m_open.value(socket))
            sendHead(c);
    });
}

void LoopbackHttpServer::sendHead(Connection* connection)
{
    const Response& response = connection->response;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto& pair : response.headers)
        head += pair.first + ": " + pair.second + "\r\n";
    // HTTP allows no body with these two statuses, so the head announces neither a length nor
    // chunks and the client does not wait for any.
    const bool bodyless = response.status == 304 || response.status == 204;
    if (response.chunkedEncoding && !bodyless)
        head += "Transfer-Encoding: chunked\r\n";
    else if (!bodyless)
        head += "Content-Length: " +
                QByteArray::number(response.generatedSize >= 0 ? response.generatedSize : response.body.size()) +
                "\r\n";
    if (!m_keepAlive)
        head += "Connection: close\r\n";
    head += "\r\n";
    connection->socket->write(head);
    if (bodyless) {
        // This may answer the next buffered request and overwrite connection->response, which the
        // local reference points to, so nothing may read it afterwards.
        finishResponse(connection);
        return;
    }
    if (response.generatedSize >= 0)
        sendGeneratedBody(connection);
    else
        sendBodyPiece(connection);
}

// Sends one piece and returns through a timer until the body or the drop limit is reached. A
// 4096-byte body with slow(512, 20) takes eight calls; with dropAfter(600) added, the pieces are
// 512 and 88 bytes, then the connection closes.
void LoopbackHttpServer::sendBodyPiece(Connection* connection)
{
    const Response& response = connection->response;
    const bool paced = response.chunkSize > 0 && response.chunkDelayMs > 0;
    qint64 length = paced ? response.chunkSize : response.body.size() - connection->sent;
    length = qMin(length, response.body.size() - connection->sent);
    if (response.dropAfterBytes >= 0)
        length = qMin(length, response.dropAfterBytes - connection->sent);
    // In chunked encoding a chunk of size zero ends the body, so an empty piece must not be
    // written.
    if (length > 0)
        writeBodyBytes(connection, response.body.mid(connection->sent, length));
    connection->sent += qMax<qint64>(length, 0);

    // Tested before the end of the body, so a limit equal to the body size closes the connection
    // too. The queued bytes still go out first, and busy stays set, so no further request is taken
    // from the buffer.
    if (response.dropAfterBytes >= 0 && connection->sent >= response.dropAfterBytes) {
        connection->socket->disconnectFromHost();
        return;
    }
    if (connection->sent >= response.body.size()) {
        finishResponse(connection);
        return;
    }
    QTcpSocket* socket = connection->socket;
    QTimer::singleShot(response.chunkDelayMs, socket, [this, socket] {
        if (Connection* c = m_open.value(socket))
            sendBodyPiece(c);
    });
}

// Queues pieces until about 1 MiB waits in the socket, then leaves the rest to the bytesWritten
// handler, so a body of 1 GiB is not held in memory.
void LoopbackHttpServer::sendGeneratedBody(Connection* connection)
{
    constexpr qint64 piece = 64 * 1024;
    constexpr qint64 highWater = 1024 * 1024;
    const qint64 size = connection->response.generatedSize;
    connection->draining = false;
    while (connection->sent < size && connection->socket->bytesToWrite() < highWater) {
        const qint64 length = qMin(piece, size - connection->sent);
        // The second full piece starts at byte 65536, and 65536 % 251 is 25, so it is cut from
        // offset 25 and continues the pattern without a gap.
        writeBodyBytes(connection, generatedPattern().mid(connection->sent % 251, length));
        connection->sent += length;
    }
    if (connection->sent >= size)
        finishResponse(connection);
    else
        connection->draining = true;
}

void LoopbackHttpServer::writeBodyBytes(Connection* connection, const QByteArray& bytes)
{
    if (connection->response.chunkedEncoding)
        connection->socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
    else
        connection->socket->write(bytes);
}

void LoopbackHttpServer::finishResponse(Connection* connection)
{
    const int status = connection->response.status;
    // The zero-size chunk ends a chunked body. A 204 or 304 announced no chunks, so the client
    // would read these bytes as the start of the next response.
    if (connection->response.chunkedEncoding && status != 304 && status != 204)
        connection->socket->write("0\r\n\r\n");
    // Reset before the close or the next request: with counted cleared the disconnected handler
    // does not lower m_inFlight a second time, and with busy cleared readFrom can go on.
    connection->busy = false;
    connection->counted = false;
    --m_inFlight;
    if (!m_keepAlive) {
        connection->socket->disconnectFromHost();
        return;
    }
    if (!connection->buffer.isEmpty())
        readFrom(connection);
}
