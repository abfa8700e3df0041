/*
 * Ends TLS on a loopback port and relays the decrypted bytes to a plain server and back. start()
 * makes a certificate, listens with it and adds it to the default TLS configuration, which the
 * destructor puts back. Sockets that come in then get a backend connection of their own in pipe().
 * The default is shared by the whole process, so proxies whose lifetimes overlap must be destroyed
 * in reverse order of their start.
 */
#include "LoopbackTlsProxy.h"

#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {
struct Credentials
{
    QByteArray certificate;
    QByteArray key;
};

QByteArray readBio(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // Copies the bytes, because data points into memory that the BIO owns and frees.
    return QByteArray(data, int(size));
}

// A self-signed P-256 certificate for the address 127.0.0.1, valid for a day, as PEM.
std::optional<Credentials> makeCredentials()
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!key || !cert)
        return std::nullopt;
    // The version field counts from zero: 2 means X.509 v3, which extensions need.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer and subject are the same name and the certificate's own key signs it below, which
    // makes it self-signed.
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
    // Clients match an IP address against the subject alternative name, and CA:TRUE lets the
    // certificate act as the root that start() adds.
    for (const auto& [nid, value] :
         {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        if (!extension)
            return std::nullopt;
        X509_add_ext(cert.get(), extension, -1);
        // X509_add_ext stored a copy, so this one is still ours to free.
        X509_EXTENSION_free(extension);
    }
    // Signing comes last, because the signature covers the fields and extensions set above.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0)
        return std::nullopt;

    std::unique_ptr<BIO, decltype(&BIO_free)> certBio(BIO_new(BIO_s_mem()), BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new(BIO_s_mem()), BIO_free);
    if (!PEM_write_bio_X509(certBio.get(), cert.get()) ||
        !PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr))
        return std::nullopt;
    return Credentials{readBio(certBio.get()), readBio(keyBio.get())};
}
}  // namespace

LoopbackTlsProxy::LoopbackTlsProxy(quint16 backendPort, QObject* parent) : QObject(parent), m_backendPort(backendPort)
{
    // QSslServer queues a socket when its TLS handshake is done, and this signal reports that
    // moment; newConnection can come earlier.
    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (m_server.hasPendingConnections())
            pipe(static_cast<QSslSocket*>(m_server.nextPendingConnection()));
    });
}

LoopbackTlsProxy::~LoopbackTlsProxy()
{
    // A start() that failed has not touched the default, so there is nothing to put back.
    if (m_trusted)
        QSslConfiguration::setDefaultConfiguration(m_previousDefault);
}

bool LoopbackTlsProxy::start()
{
    const auto credentials = makeCredentials();
    if (!credentials)
        return false;
    const QSslCertificate certificate(credentials->certificate, QSsl::Pem);
    const QSslKey key(credentials->key, QSsl::Ec, QSsl::Pem);
    if (certificate.isNull() || key.isNull())
        return false;
    QSslConfiguration serverConfiguration = QSslConfiguration::defaultConfiguration();
    serverConfiguration.setLocalCertificate(certificate);
    serverConfiguration.setPrivateKey(key);
    m_server.setSslConfiguration(serverConfiguration);
    if (!m_server.listen(QHostAddress::LocalHost))
        return false;

    // Comes after every step that can fail, so a false result leaves the process default as it
    // was. Sockets that already exist keep the configuration they have.
    m_previousDefault = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = m_previousDefault;
    trusting.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
    m_trusted = true;
    return true;
}

QUrl LoopbackTlsProxy::url(const QString& pathAndQuery) const
{
    return QUrl(QString("https://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery));
}

void LoopbackTlsProxy::pipe(QSslSocket* client)
{
    // The proxy owns the client socket and the client owns the backend socket, so deleting the
    // client, or the proxy, takes the whole pair along.
    client->setParent(this);
    auto* backend = new QTcpSocket(client);
    // What the client sends before the backend is connected waits here.
    auto pending = std::make_shared<QByteArray>();
    connect(client, &QSslSocket::readyRead, backend, [client, backend, pending] {
        const QByteArray bytes = client->readAll();
        if (backend->state() == QAbstractSocket::ConnectedState)
            backend->write(bytes);
        else
            pending->append(bytes);
    });
    connect(backend, &QTcpSocket::connected, client, [backend, pending] {
        backend->write(*pending);
        pending->clear();
    });
    connect(backend, &QTcpSocket::readyRead, client, [client, backend] { client->write(backend->readAll()); });
    // disconnectFromHost sends what is still queued before it closes, so the end of a response
    // reaches the client even when the backend hangs up right after it.
    connect(backend, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
    connect(client, &QSslSocket::disconnected, client, [client, backend] {
        backend->disconnectFromHost();
        client->deleteLater();
    });
    backend->connectToHost(QHostAddress::LocalHost, m_backendPort);
    // Bytes decrypted during the handshake are already waiting.
    if (client->bytesAvailable() > 0)
        pending->append(client->readAll());
}
