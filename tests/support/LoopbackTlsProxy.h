#pragma once

#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslServer>
#include <QUrl>

// Serves https on 127.0.0.1 by passing every decrypted byte to a plain loopback server and back, with a
// certificate for 127.0.0.1 made in-process. While it lives, the process trusts that certificate (and
// nothing changes for other hosts); the earlier default TLS configuration comes back when it goes.
//
//   LoopbackTlsProxy tls(server.port());
//   QVERIFY(tls.start());
//   tls.url("/modpack/x")   // https://127.0.0.1:<tls port>/modpack/x, answered by `server`
class LoopbackTlsProxy : public QObject
{
    Q_OBJECT
public:
    explicit LoopbackTlsProxy(quint16 backendPort, QObject* parent = nullptr);
    ~LoopbackTlsProxy() override;
    Q_DISABLE_COPY_MOVE(LoopbackTlsProxy)

    // False when no certificate could be made or the port could not be opened.
    bool start();
    quint16 port() const { return m_server.serverPort(); }
    QUrl url(const QString& pathAndQuery) const;

private:
    void pipe(QSslSocket* client);

    quint16 m_backendPort;
    QSslServer m_server;
    QSslConfiguration m_previousDefault;
    bool m_trusted = false;
};
