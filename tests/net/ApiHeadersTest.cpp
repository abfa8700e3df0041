#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QTest>

#include "LoopbackHttpServer.h"

#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "net/ApiDownload.h"
#include "net/ApiHeaderProxy.h"
#include "net/NetErrors.h"

namespace {
QString headerText(const QList<Net::HeaderPair>& headers)
{
    QStringList parts;
    for (const auto& header : headers)
        parts.append(QString::fromUtf8(header.headerName + "=" + header.headerValue));
    return parts.join(';');
}
}  // namespace

class ApiHeadersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void headersByHost_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("flameKey");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("expected");
        const QString cfApi = "https://api.curseforge.com/v1/mods/1";
        const QString cfFiles = "https://edge.forgecdn.net/files/1/2/a.jar";
        const QString mrApi = "https://api.modrinth.com/v2/project/x";
        const QString mrStaging = "https://staging-api.modrinth.com/v2/project/x";
        const QString mrFiles = "https://cdn.modrinth.com/data/x/a.jar";
        QTest::newRow("curseforge api with key") << cfApi << "k3y"
                                                 << "tok"
                                                 << ""
                                                 << "x-api-key=k3y";
        QTest::newRow("curseforge files with key") << cfFiles << "k3y"
                                                   << ""
                                                   << ""
                                                   << "x-api-key=k3y";
        QTest::newRow("curseforge without key") << cfApi << ""
                                                << "tok"
                                                << ""
                                                << "";
        QTest::newRow("modrinth api with token") << mrApi << "k3y"
                                                 << "tok"
                                                 << ""
                                                 << "Authorization=tok";
        QTest::newRow("modrinth staging with token") << mrStaging << ""
                                                     << "tok"
                                                     << ""
                                                     << "Authorization=tok";
        QTest::newRow("modrinth api without token") << mrApi << ""
                                                    << ""
                                                    << ""
                                                    << "";
        QTest::newRow("modrinth files with reason") << mrFiles << ""
                                                    << "tok"
                                                    << "update"
                                                    << "modrinth-download-meta={\"reason\":\"update\"}";
        QTest::newRow("modrinth files without reason") << mrFiles << ""
                                                       << "tok"
                                                       << ""
                                                       << "";
        QTest::newRow("subdomain of an api host") << "https://evil.api.modrinth.com/v2"
                                                  << "k"
                                                  << "tok"
                                                  << ""
                                                  << "";
        QTest::newRow("other host") << "https://example.org/"
                                    << "k"
                                    << "tok"
                                    << "update"
                                    << "";
    }
    void headersByHost()
    {
        QFETCH(QString, url);
        QFETCH(QString, flameKey);
        QFETCH(QString, token);
        QFETCH(QString, reason);
        QFETCH(QString, expected);
        TestNetContext context;
        context.flameKey = flameKey;
        context.modrinthToken = token;
        Net::ScopedContext installed(&context);
        const Net::ApiHeaderProxy proxy({reason, {}, {}});
        QCOMPARE(headerText(proxy.headers(QNetworkRequest(QUrl(url)))), expected);
    }

    void downloadMetaJson_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("gameVersion");
        QTest::addColumn<QString>("loader");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << ""
                               << ""
                               << "" << QByteArray("{}");
        QTest::newRow("reason only") << "update"
                                     << ""
                                     << "" << QByteArray("{\"reason\":\"update\"}");
        QTest::newRow("all, sorted by key")
            << "dependency"
            << "1.20.1"
            << "fabric" << QByteArray(R"({"game_version":"1.20.1","loader":"fabric","reason":"dependency"})");
    }
    void downloadMetaJson()
    {
        QFETCH(QString, reason);
        QFETCH(QString, gameVersion);
        QFETCH(QString, loader);
        QFETCH(QByteArray, json);
        QCOMPARE((Net::ModrinthDownloadMeta{reason, gameVersion, loader}.toJson()), json);
    }

    void headersReachTheServer()
    {
        LoopbackHttpServer server;
        QVERIFY(server.start());
        server.route("GET", "/file", LoopbackHttpServer::Response::ok("x"));
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        TestNetContext context;
        context.hosts.modrinthFileHost = "127.0.0.1";
        context.hosts.curseForgeFileHost = "localhost";
        context.flameKey = "k3y";
        Net::ScopedContext installed(&context);
        QTemporaryDir dir;

        auto withReason = Net::ApiDownload::makeFile(server.url("/file"), dir.filePath("a"),
                                                     Net::NetRequest::Option::NoOptions, {"update", {}, {}});
        withReason->setNetwork(&network);
        QVERIFY(runToEnd(withReason.get()));
        QCOMPARE(server.requests().last().header("modrinth-download-meta"), QByteArray("{\"reason\":\"update\"}"));

        auto [inMemory, output] = Net::ApiDownload::makeByteArray(server.url("/file"));
        inMemory->setNetwork(&network);
        QVERIFY(runToEnd(inMemory.get()));
        QVERIFY(!server.requests().last().hasHeader("modrinth-download-meta"));

        // A key goes over https or to a loopback address only; "localhost" is a name, so plain http it is.
        QUrl insecure = server.url("/file");
        insecure.setHost("localhost");
        auto [keyed, keyedOutput] = Net::ApiDownload::makeByteArray(insecure);
        keyed->setNetwork(&network);
        QVERIFY(runToEnd(keyed.get()));
        QVERIFY2(keyed->wasSuccessful(), qPrintable(keyed->failReason()));
        QVERIFY(!server.requests().last().hasHeader("x-api-key"));
    }

    void errorClasses_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("application");
        QTest::newRow("internal server error") << int(QNetworkReply::InternalServerError) << true << true;
        QTest::newRow("unavailable") << int(QNetworkReply::ServiceUnavailableError) << true << true;
        QTest::newRow("unknown server") << int(QNetworkReply::UnknownServerError) << true << true;
        QTest::newRow("not found") << int(QNetworkReply::ContentNotFoundError) << false << true;
        QTest::newRow("auth required") << int(QNetworkReply::AuthenticationRequiredError) << false << true;
        QTest::newRow("proxy auth") << int(QNetworkReply::ProxyAuthenticationRequiredError) << false << true;
        QTest::newRow("resend") << int(QNetworkReply::ContentReSendError) << false << false;
        QTest::newRow("host not found") << int(QNetworkReply::HostNotFoundError) << false << false;
        QTest::newRow("timeout") << int(QNetworkReply::TimeoutError) << false << false;
        QTest::newRow("no error") << int(QNetworkReply::NoError) << false << false;
    }
    void errorClasses()
    {
        QFETCH(int, error);
        QFETCH(bool, server);
        QFETCH(bool, application);
        QCOMPARE(Net::isServerError(QNetworkReply::NetworkError(error)), server);
        QCOMPARE(Net::isApplicationError(QNetworkReply::NetworkError(error)), application);
    }
};

QUILL_TEST(ApiHeadersTest)
#include "ApiHeadersTest.moc"
