#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <functional>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for network tests. It runs on the event loop of the thread that
// made it, so a test drives it simply by waiting (QSignalSpy::wait, QTRY_*).
//
//   LoopbackHttpServer server;
//   QVERIFY(server.start());
//   using Response = LoopbackHttpServer::Response;
//   server.route("GET", "/a.txt", Response::ok("hello").header("ETag", "\"v1\""));   // 304 on If-None-Match
//   server.route("GET", "/slow", Response::ok(QByteArray(4096, 'x')).slow(512, 20)); // 512 bytes every 20 ms
//   server.route("GET", "/cut", Response::ok(QByteArray(4096, 'x')).dropAfter(100)); // closes mid-body
//   server.route("GET", "/huge", Response::generated(1LL << 30));                    // 1 GiB, made on the fly
//   server.routeSequence("GET", "/busy", {Response::status(429).header("Retry-After", "1"), Response::ok("x")});
//   server.route("POST", "/echo", [](const LoopbackHttpServer::Request& r) { return Response::ok(r.body); });
//   QUrl url = server.url("/a.txt");
//   ... run requests against url ...
//   server.requestCount("/a.txt"); server.requests().last().header("If-None-Match");
//   server.maxConcurrentConnections(); server.maxConcurrentRequests();
//
// Unknown routes answer 404. A sequence answers its responses in order and repeats the last one.
class LoopbackHttpServer : public QObject
{
    Q_OBJECT
public:
    using HeaderList = QList<QPair<QByteArray, QByteArray>>;

    struct Request
    {
        QByteArray method;
        QString path;   // without the query
        QString query;  // without the "?"
        HeaderList headers;
        QByteArray body;

        // The first header of that name (case-insensitive), empty when absent.
        QByteArray header(const QByteArray& name) const;
        bool hasHeader(const QByteArray& name) const;
    };

    struct Response
    {
        int status = 200;
        HeaderList headers;
        QByteArray body;
        int headerDelayMs = 0;  // pause before anything is sent
        int chunkSize = 0;      // with a chunk delay: body sent in pieces of this size
        int chunkDelayMs = 0;   // pause between pieces
        bool chunkedEncoding = false;
        qint64 dropAfterBytes = -1;  // close the connection after this many body bytes
        bool honourEtag = true;      // answer 304 when If-None-Match equals this response's ETag
        qint64 generatedSize = -1;   // a body of this size made while sending (generatedByte), never held

        static Response ok(const QByteArray& body = {});
        static Response withStatus(int status, const QByteArray& body = {});
        // A large body that costs no memory: byte i is generatedByte(i).
        static Response generated(qint64 size);
        static char generatedByte(qint64 index) { return char(index % 251); }

        Response header(const QByteArray& name, const QByteArray& value) const;
        Response delayed(int ms) const;
        Response slow(int pieceSize, int pauseMs) const;
        Response chunked() const;
        Response dropAfter(qint64 bytes) const;
        Response ignoringEtag() const;
    };

    using Handler = std::function<Response(const Request&)>;

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;
    Q_DISABLE_COPY_MOVE(LoopbackHttpServer)

    // Listens on 127.0.0.1 on a free port.
    bool start();
    quint16 port() const;
    QUrl url(const QString& pathAndQuery) const;

    void route(const QByteArray& method, const QString& path, const Response& response);
    void route(const QByteArray& method, const QString& path, Handler handler);
    void routeSequence(const QByteArray& method, const QString& path, const QList<Response>& responses);

    // Sends "Connection: close" and closes each connection after its response.
    void setKeepAlive(bool keepAlive) { m_keepAlive = keepAlive; }

    QList<Request> requests() const { return m_requests; }
    int requestCount(const QString& path) const;
    int maxConcurrentConnections() const { return m_maxConnections; }
    int maxConcurrentRequests() const { return m_maxInFlight; }
    int openConnections() const { return m_connections; }
    void clearLog();

private:
    struct Connection;

    void onNewConnection();
    void readFrom(Connection* connection);
    bool parseRequest(Connection* connection, Request& request);
    Response answerFor(const Request& request);
    void respond(Connection* connection, const Response& response, bool headRequest);
    void sendHead(Connection* connection);
    void sendBodyPiece(Connection* connection);
    void finishResponse(Connection* connection);
    void writeBodyBytes(Connection* connection, const QByteArray& bytes);
    void sendGeneratedBody(Connection* connection);

    // A child, so moving the server to a thread of its own moves the listening socket too.
    QTcpServer m_server{this};
    QHash<QString, Handler> m_routes;
    QList<Request> m_requests;
    QHash<QTcpSocket*, Connection*> m_open;
    bool m_keepAlive = true;
    int m_connections = 0;
    int m_maxConnections = 0;
    int m_inFlight = 0;
    int m_maxInFlight = 0;
};
