/*
 * Checks which request headers the Modrinth and CurseForge rules add for a given host, depending
 * on the stored key, token and download reason. A test registers both platforms' rules on a
 * HostRules object, then asks it for the headers of an address. The rules hold on to the settings
 * object and look at it when asked, so it must outlive them. The last test sends real requests to
 * a loopback server and inspects what arrived.
 */
#include <QTemporaryDir>
#include <QTest>

#include "FixtureSettings.h"
#include "LoopbackHttpServer.h"
#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "base/BuildConfig.h"
#include "modplatform/flame/FlameHostRules.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "net/ApiDownload.h"
#include "net/HostRules.h"
#include "settings/INISettingsObject.h"

namespace {
// Flattens headers to "name=value" parts joined by ';', so a table row can state them as one
// string. No headers give an empty string, which is how rows express that nothing is sent.
QString headerText(const QList<Net::HeaderPair>& headers)
{
    QStringList parts;
    for (const auto& header : headers)
        parts.append(QString::fromUtf8(header.headerName + "=" + header.headerValue));
    return parts.join(';');
}

// The two settings the platforms read their key and token from, in a settings file of its own.
struct PlatformSettings
{
    // The directory has to exist before its path is used for the settings file, which holds
    // because dir is declared ahead of settings. Swapping the two members would use dir before it
    // is constructed.
    PlatformSettings() : settings(dir.filePath("launcher.cfg"), readFixtureSettings(dir.filePath("launcher.cfg")))
    {
        // Both settings default to empty, so a new fixture starts with neither key nor token.
        settings.registerSetting("FlameKeyOverride", QString());
        settings.registerSetting("ModrinthToken", QString());
    }
    QTemporaryDir dir;
    INISettingsObject settings;
};
}  // namespace

class PlatformHostRulesTest : public QObject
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
        // The Modrinth token is set as well but must not show up: each API host gets its own
        // credential.
        QTest::newRow("curseforge api with key") << cfApi << "k3y"
                                                 << "tok"
                                                 << ""
                                                 << "x-api-key=k3y";
        // The file host needs no key, so it never sees one.
        QTest::newRow("curseforge files with key") << cfFiles << "k3y"
                                                   << ""
                                                   << ""
                                                   << "";
        // There is no built-in key to fall back on.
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
        // The file host receives the download reason but not the token, although one is set.
        QTest::newRow("modrinth files with reason") << mrFiles << ""
                                                    << "tok"
                                                    << "update"
                                                    << "modrinth-download-meta={\"reason\":\"update\"}";
        // With no reason, game version or loader the header is left out altogether, rather than
        // sent with an empty object.
        QTest::newRow("modrinth files without reason") << mrFiles << ""
                                                       << "tok"
                                                       << ""
                                                       << "";
        // A host has to match exactly. This one ends in api.modrinth.com, yet it gets no token.
        QTest::newRow("subdomain of an api host") << "https://evil.api.modrinth.com/v2"
                                                  << "k"
                                                  << "tok"
                                                  << ""
                                                  << "";
        // Key, token and reason are all set, and an unrelated host still receives none of them.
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
        // Each row gets new settings and new rules, so no key or token carries over from the row
        // before.
        PlatformSettings fixture;
        fixture.settings.set("FlameKeyOverride", flameKey);
        fixture.settings.set("ModrinthToken", token);
        Net::HostRules rules;
        Modrinth::registerHostRules(rules, &fixture.settings);
        Flame::registerHostRules(rules, &fixture.settings);
        // The braces hold reason, game version and loader, in that order; the rows vary just the
        // reason.
        QCOMPARE(headerText(rules.headersFor(QUrl(url), {reason, {}, {}})), expected);
    }

    void keyAndTokenFollowTheSettings()
    {
        PlatformSettings fixture;
        // The rules are registered once, while the settings are still empty. Every later change
        // must show up without registering again.
        Net::HostRules rules;
        Modrinth::registerHostRules(rules, &fixture.settings);
        Flame::registerHostRules(rules, &fixture.settings);
        const QUrl modrinthApi(BuildConfig.modrinthProductionUrl + "/project/x");
        const QUrl flameApi(BuildConfig.curseForgeApiBaseUrl + "/mods/1");
        QVERIFY(rules.headersFor(modrinthApi).isEmpty());

        fixture.settings.set("ModrinthToken", "mrp_first");
        fixture.settings.set("FlameKeyOverride", "cf-first");
        QCOMPARE(headerText(rules.headersFor(modrinthApi)), QString("Authorization=mrp_first"));
        QCOMPARE(headerText(rules.headersFor(flameApi)), QString("x-api-key=cf-first"));

        // A second pair of values shows that the first was not cached when it was used.
        fixture.settings.set("ModrinthToken", "mrp_second");
        fixture.settings.set("FlameKeyOverride", "cf-second");
        QCOMPARE(headerText(rules.headersFor(modrinthApi)), QString("Authorization=mrp_second"));
        QCOMPARE(headerText(rules.headersFor(flameApi)), QString("x-api-key=cf-second"));
        QCOMPARE(Modrinth::apiToken(&fixture.settings), QString("mrp_second"));
        QCOMPARE(Flame::apiKey(&fixture.settings), QString("cf-second"));

        // An emptied token counts as no token: the header disappears, and apiToken returns a null
        // string rather than an empty one.
        fixture.settings.set("ModrinthToken", QString());
        QVERIFY(rules.headersFor(modrinthApi).isEmpty());
        QVERIFY(Modrinth::apiToken(&fixture.settings).isNull());
    }

    void downloadMetaJson_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("gameVersion");
        QTest::addColumn<QString>("loader");
        QTest::addColumn<QByteArray>("json");
        // The JSON for no data is "{}", so leaving the header out in that case is decided outside
        // this function.
        QTest::newRow("empty") << ""
                               << ""
                               << "" << QByteArray("{}");
        QTest::newRow("reason only") << "update"
                                     << ""
                                     << "" << QByteArray("{\"reason\":\"update\"}");
        // The values go in as reason, game version, loader, but the output runs game_version,
        // loader, reason. The bytes are compared exactly, so this order matters.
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
        QCOMPARE(Modrinth::downloadMetaJson({reason, gameVersion, loader}), json);
    }

    void headersReachTheServer()
    {
        NetTestFixture fixture;
        QVERIFY(fixture.start());
        LoopbackHttpServer* server = fixture.server();
        server->route("GET", "/file", LoopbackHttpServer::Response::ok("x"));
        PlatformSettings settings;
        // A key is set so that its absence in the last request cannot be explained by an empty
        // setting.
        settings.settings.set("FlameKeyOverride", "k3y");
        const QString origin = server->url("/").toString();
        QUrl insecure = server->url("/file");
        // Changes the host name alone; port and path still lead to the same server.
        insecure.setHost("localhost");
        // The loopback server takes the third place, that of the file host, so it is the one to
        // receive the download reason. The first two names end in .invalid, which is reserved and
        // does not resolve.
        Modrinth::registerHostRules(fixture.context()->hostRules(), &settings.settings,
                                    {"https://api.modrinth.invalid", "https://staging.modrinth.invalid", origin});
        // The CurseForge API is mapped to the "localhost" address, so the host does match the rule
        // and the missing key must come from the transport.
        Flame::registerHostRules(fixture.context()->hostRules(), &settings.settings, {insecure.toString()});

        auto withReason = Net::ApiDownload::makeFile(server->url("/file"), fixture.dir()->filePath("a"),
                                                     Net::NetRequest::Option::NoOptions, {"update", {}, {}});
        withReason->setContext(*fixture.context());
        QVERIFY(runToEnd(withReason.get()));
        // The server collects requests across the whole test, so last() picks the one just
        // finished.
        QCOMPARE(server->requests().last().header("modrinth-download-meta"), QByteArray("{\"reason\":\"update\"}"));

        // Same address as before but without a reason, so the header must be gone.
        auto [inMemory, output] = Net::ApiDownload::makeByteArray(server->url("/file"));
        inMemory->setContext(*fixture.context());
        QVERIFY(runToEnd(inMemory.get()));
        QVERIFY(!server->requests().last().hasHeader("modrinth-download-meta"));

        // A key goes over https or to a loopback address only; "localhost" is a name, so plain http it is.
        auto [keyed, keyedOutput] = Net::ApiDownload::makeByteArray(insecure);
        keyed->setContext(*fixture.context());
        QVERIFY(runToEnd(keyed.get()));
        // Success is checked first because a request that did not reach the server would leave
        // last() at the previous one, and the missing key would then prove nothing.
        QVERIFY2(keyed->wasSuccessful(), qPrintable(keyed->failReason()));
        QVERIFY(!server->requests().last().hasHeader("x-api-key"));
    }
};

QUILL_TEST(PlatformHostRulesTest)
#include "PlatformHostRulesTest.moc"
