#include <QTest>

#include "TestRegistry.h"
#include "net/HostRules.h"

namespace {
QString headerText(const QList<Net::HeaderPair>& headers)
{
    QStringList parts;
    for (const auto& header : headers)
        parts.append(QString::fromUtf8(header.headerName + "=" + header.headerValue));
    return parts.join(';');
}

Net::HostRule::Header fixedHeader(const QByteArray& name, const QByteArray& value, bool secret = true)
{
    return {name, [value](const Net::DownloadPurpose&) { return value; }, secret};
}
}  // namespace

class HostRulesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void matchesSchemeHostAndPort_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("loopback origin with a path") << "http://127.0.0.1:1000/files/a.jar"
                                                     << "x-key=local";
        QTest::newRow("another loopback port") << "http://127.0.0.1:1001/files/a.jar"
                                               << "";
        QTest::newRow("loopback port over https") << "https://127.0.0.1:1000/"
                                                  << "";
        QTest::newRow("loopback without a port") << "http://127.0.0.1/"
                                                 << "";
        QTest::newRow("another path of the api") << "https://api.example.org/v2/other"
                                                 << "x-key=api";
        QTest::newRow("default port written out") << "https://api.example.org:443/v1"
                                                  << "x-key=api";
        QTest::newRow("host in upper case") << "https://API.Example.org/v1"
                                            << "x-key=api";
        QTest::newRow("plain http to the api host") << "http://api.example.org/v1"
                                                    << "";
        QTest::newRow("another port of the api host") << "https://api.example.org:8443/v1"
                                                      << "";
        QTest::newRow("subdomain of the api host") << "https://evil.api.example.org/v1"
                                                   << "";
        QTest::newRow("api host as a prefix") << "https://api.example.org.evil.net/v1"
                                              << "";
        QTest::newRow("parent domain") << "https://example.org/"
                                       << "";
        QTest::newRow("local file") << "file:///tmp/a.jar"
                                    << "";
        QTest::newRow("file host, rules in the order added") << "https://files.example.org/a.jar"
                                                             << "x-key=files;x-reason=update";
    }
    void matchesSchemeHostAndPort()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        Net::HostRules rules;
        rules.add({{QUrl("http://127.0.0.1:1000")}, {fixedHeader("x-key", "local")}});
        // Not a secret, so only the origin keeps it from plain http.
        rules.add({{QUrl("https://api.example.org/v1")}, {fixedHeader("x-key", "api", false)}});
        rules.add({{QUrl("https://files.example.org/")}, {fixedHeader("x-key", "files")}});
        rules.add({{QUrl("https://files.example.org")},
                   {{"x-reason", [](const Net::DownloadPurpose& purpose) { return purpose.reason.toUtf8(); }, false}}});
        QCOMPARE(headerText(rules.headersFor(QUrl(url), {"update", {}, {}})), expected);
    }

    void secretsTravelOnlyOverSecureConnections_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("expected");
        QTest::newRow("https") << "https://example.org"
                               << "x-key=k3y;x-info=plain";
        QTest::newRow("plain http") << "http://example.org"
                                    << "x-info=plain";
        QTest::newRow("loopback name") << "http://localhost:1000"
                                       << "x-info=plain";
        QTest::newRow("loopback address") << "http://127.0.0.1:1000"
                                          << "x-key=k3y;x-info=plain";
        QTest::newRow("loopback address v6") << "http://[::1]:1000"
                                             << "x-key=k3y;x-info=plain";
    }
    void secretsTravelOnlyOverSecureConnections()
    {
        QFETCH(QString, origin);
        QFETCH(QString, expected);
        Net::HostRules rules;
        rules.add({{QUrl(origin)}, {fixedHeader("x-key", "k3y"), fixedHeader("x-info", "plain", false)}});
        QCOMPARE(headerText(rules.headersFor(QUrl(origin + "/path"))), expected);
    }

    void emptyValuesAndEmptyOriginsSendNothing()
    {
        Net::HostRules rules;
        rules.add({{QUrl("https://example.org")}, {fixedHeader("x-empty", {}), {"x-none", {}, true}}});
        QVERIFY(rules.headersFor(QUrl("https://example.org/")).isEmpty());

        // An unset address override gives an origin without a host; it must not match local files.
        Net::HostRules unset;
        unset.add({{QUrl(), QUrl("")}, {fixedHeader("x-key", "k3y")}});
        QVERIFY(unset.isEmpty());
        QVERIFY(unset.headersFor(QUrl("file:///tmp/a")).isEmpty());
    }

    void valueIsAskedAtEveryCall()
    {
        QByteArray key = "first";
        Net::HostRules rules;
        rules.add({{QUrl("https://example.org")}, {{"x-key", [&key](const Net::DownloadPurpose&) { return key; }}}});
        QCOMPARE(headerText(rules.headersFor(QUrl("https://example.org/"))), QString("x-key=first"));
        key = "second";
        QCOMPARE(headerText(rules.headersFor(QUrl("https://example.org/"))), QString("x-key=second"));
        key.clear();
        QVERIFY(rules.headersFor(QUrl("https://example.org/")).isEmpty());
    }
};

QUILL_TEST(HostRulesTest)
#include "HostRulesTest.moc"
