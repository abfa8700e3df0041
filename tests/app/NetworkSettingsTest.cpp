/*
 * Checks how settings turn into what network requests carry: the user agent, platform keys and
 * tokens, API addresses, capability bits and the proxy; the search order for the launcher's jar
 * files is tested here too. A fixture supplies settings in a temporary folder and the built-in
 * platforms. Tests write settings and read the outcome through the NetworkSettings functions or
 * through a LauncherNetContext on the same settings. Keys and tokens may change under a living
 * context, but after changing an address the tests build a new one.
 */
#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include "FakePlatform.h"
#include "LoopbackHttpServer.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "app/GlobalSettings.h"
#include "app/LauncherNetContext.h"
#include "app/LauncherSettingsObject.h"
#include "app/NetworkSettings.h"
#include "base/BuildConfig.h"
#include "base/LauncherJars.h"
#include "filesystem/FileIO.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/flame/FlameHostRules.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "net/Download.h"

namespace {
// The member order matters: settings is declared last and so destroyed first, while its folder and
// the platforms it was registered with still exist.
struct NetworkSettingsFixture
{
    NetworkSettingsFixture()
    {
        {
            // The inner block limits this guard to the construction of the settings object; it is
            // gone before the settings are registered.
            const MainThreadCheck::AllowedHere fixture;
            settings = std::make_unique<LauncherSettingsObject>(
                QStringList{data.filePath("launcher.cfg")}, std::make_unique<SecretStore>(data.filePath("user.key")));
        }
        // Has to run before a test sets or reads a value, since it registers the settings by name.
        // It receives the address of the fixture's own platforms.
        registerGlobalSettings(settings.get(), {nullptr, QString(), 4096, &platforms});
    }
    QTemporaryDir data;
    const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
    std::unique_ptr<LauncherSettingsObject> settings;
};
// The value of the named header the context's host rules give a request to the URL; empty when none.
QByteArray platformHeader(const LauncherNetContext& context, const QString& url, const QByteArray& name)
{
    // Takes the first header with that name. A header with an empty value looks the same as none,
    // which is enough for the tests that ask for isEmpty().
    for (const Net::HeaderPair& header : context.hostRules().headersFor(QUrl(url)))
        if (header.headerName == name)
            return header.headerValue;
    return {};
}
}  // namespace

class NetworkSettingsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void userAgent_data()
    {
        QTest::addColumn<QString>("override");
        QTest::addColumn<QString>("expected");
        const QString version = BuildConfig.printableVersionString();
        // An empty override counts as no override, so the built-in user agent stays.
        QTest::newRow("none") << "" << BuildConfig.userAgent;
        // The marker is replaced wherever it stands: with version 1.2 the result is "Quill/1.2
        // (1.2)". The lower-case row shows that other spellings are left as text.
        QTest::newRow("marker twice") << "Quill/$LAUNCHER_VER ($LAUNCHER_VER)" << QString("Quill/%1 (%1)").arg(version);
        QTest::newRow("no marker") << "Custom/1"
                                   << "Custom/1";
        QTest::newRow("lower-case marker") << "Custom/$launcher_ver"
                                           << "Custom/$launcher_ver";
    }
    void userAgent()
    {
        QFETCH(QString, override);
        QFETCH(QString, expected);
        NetworkSettingsFixture fixture;
        fixture.settings->set("UserAgentOverride", override);
        QCOMPARE(NetworkSettings::userAgent(fixture.settings.get()), expected);
        // The context must give the same answer as the plain function, as downloads take their
        // user agent from the context.
        QCOMPARE(LauncherNetContext(fixture.settings.get(), nullptr, fixture.platforms).userAgent(), expected);
    }

    void userAgentReachesServer()
    {
        NetworkSettingsFixture fixture;
        fixture.settings->set("UserAgentOverride", "Quill/$LAUNCHER_VER");
        LauncherNetContext context(fixture.settings.get(), nullptr, fixture.platforms);
        LoopbackHttpServer server;
        QVERIFY(server.start());
        server.route("GET", "/ua", LoopbackHttpServer::Response::ok("x"));
        QNetworkAccessManager network;
        auto [download, output] = Net::Download::makeByteArray(server.url("/ua"));
        // The context and the network manager have to be set before start(). This test sends a
        // real request over loopback, so it covers the step from the context to the header that
        // the server sees.
        download->setContext(context);
        download->setNetwork(&network);
        // Created before start(), so that a quick finish is not missed.
        QSignalSpy finished(download.get(), &Task::finished);
        download->start();
        QVERIFY(finished.wait(5000));
        QVERIFY(download->wasSuccessful());
        QCOMPARE(server.requests().last().header("User-Agent"),
                 ("Quill/" + BuildConfig.printableVersionString()).toUtf8());
    }

    // Compares the state before and after the keys are set, using the same settings object
    // throughout.
    void keysAndCapabilities()
    {
        NetworkSettingsFixture fixture;
        auto* settings = fixture.settings.get();
        // No key is built in: without the setting nothing of CurseForge is offered.
        QVERIFY(Flame::apiKey(settings).isEmpty());
        QVERIFY(Modrinth::apiToken(settings).isNull());
        const int before = NetworkSettings::capabilities(settings, fixture.platforms);
        QVERIFY(!(before & NetworkSettings::SupportsFlame));
        // Whether sign-in is offered without an override depends on the client id of the build, so
        // the expected value is taken from there and not fixed.
        QCOMPARE(bool(before & NetworkSettings::SupportsMSA), !BuildConfig.msaClientId.isEmpty());

        settings->set("FlameKeyOverride", "cf-key");
        settings->set("ModrinthToken", "mrp_token");
        settings->set("MSAClientIDOverride", "00000000-0000-0000-0000-000000000001");
        QCOMPARE(Flame::apiKey(settings), QString("cf-key"));
        QCOMPARE(Modrinth::apiToken(settings), QString("mrp_token"));
        QCOMPARE(NetworkSettings::msaClientId(settings), QString("00000000-0000-0000-0000-000000000001"));
        // An exact comparison: the Modrinth token was set as well but adds no bit.
        QCOMPARE(NetworkSettings::capabilities(settings, fixture.platforms),
                 NetworkSettings::SupportsMSA | NetworkSettings::SupportsFlame);
        LauncherNetContext context(settings, nullptr, fixture.platforms);
        // Each platform's secret goes out under a header name of its own, and only a request to
        // that platform's address gets it.
        QCOMPARE(platformHeader(context, BuildConfig.curseForgeApiBaseUrl + "/mods/1", "x-api-key"),
                 QByteArray("cf-key"));
        QCOMPARE(platformHeader(context, BuildConfig.modrinthProductionUrl + "/project/x", "Authorization"),
                 QByteArray("mrp_token"));
        // The value when the setting has not been touched.
        QCOMPARE(context.numberOfConcurrentDownloads(), 6);
    }

    // Each offered platform that needs a capability gives its bit once the settings hold what it stands for.
    void eachPlatformGivesItsCapabilityWithItsKey_data()
    {
        QTest::addColumn<bool>("keyThere");
        QTest::newRow("key there") << true;
        QTest::newRow("no key") << false;
    }
    void eachPlatformGivesItsCapabilityWithItsKey()
    {
        QFETCH(bool, keyThere);
        NetworkSettingsFixture fixture;
        // A copy, so that the fixture's own registry stays without the fake and can serve for
        // comparison below.
        ModPlatform::PlatformRegistry platforms = fixture.platforms;
        auto fake = std::make_shared<FakePlatform>("http://127.0.0.1:1/fake");
        fake->setRequiredCapability(64, keyThere);
        QVERIFY(platforms.add(fake));
        const int capabilities = NetworkSettings::capabilities(fixture.settings.get(), platforms);
        // Bit 64 must follow the key alone. The next check masks it out with ~64 and expects the
        // other bits to equal the result without the fake, so adding a platform must not disturb
        // the rest.
        QCOMPARE(bool(capabilities & 64), keyThere);
        QCOMPARE(capabilities & ~64, NetworkSettings::capabilities(fixture.settings.get(), fixture.platforms));
    }

    // The hidden override moves the Modrinth client and its token together: the token goes to the address the
    // requests go to, not to the built-in host nor to another port of the same machine.
    void modrinthOverrideTakesTheTokenAlong()
    {
        NetworkSettingsFixture fixture;
        auto* settings = fixture.settings.get();
        // Ends with a slash on purpose. The base comes back without it, so that paths such as
        // "/project/x" can be appended without doubling the slash.
        settings->set("ModrinthAPIURLOverride", "http://127.0.0.1:4567/v2/");
        settings->set("ModrinthToken", "mrp_token");
        LauncherNetContext context(settings, nullptr, fixture.platforms);
        QCOMPARE(context.apiHosts().base(Modrinth::apiServiceName, BuildConfig.modrinthProductionUrl),
                 QString("http://127.0.0.1:4567/v2"));
        QCOMPARE(platformHeader(context, "http://127.0.0.1:4567/v2/project/x", "Authorization"),
                 QByteArray("mrp_token"));
        // Only the port differs, 4568 instead of 4567, and that is enough to hold the token back.
        QVERIFY(platformHeader(context, "http://127.0.0.1:4568/v2/project/x", "Authorization").isEmpty());
        QVERIFY(platformHeader(context, BuildConfig.modrinthProductionUrl + "/project/x", "Authorization").isEmpty());
        QCOMPARE(Modrinth::apiBaseUrl(context), QString("http://127.0.0.1:4567/v2"));
        // A context without any override falls back to the built-in address.
        QCOMPARE(Modrinth::apiBaseUrl(Net::Context()), BuildConfig.modrinthProductionUrl);

        // Only the scheme is wrong here. The override is ignored as a whole and the built-in
        // address is used.
        settings->set("ModrinthAPIURLOverride", "ftp://127.0.0.1/v2");
        LauncherNetContext refused(settings, nullptr, fixture.platforms);
        QCOMPARE(refused.apiHosts().base(Modrinth::apiServiceName, BuildConfig.modrinthProductionUrl),
                 BuildConfig.modrinthProductionUrl);
    }

    // The launcher's context reads the sealed key and token at every request: a change in the settings counts
    // without building the context again, and the other platform's host never sees them.
    void contextFollowsTheSealedSecrets()
    {
        NetworkSettingsFixture fixture;
        auto* settings = fixture.settings.get();
        // Built before either secret is set, so every value read below can only come from the
        // settings at the moment of the request.
        LauncherNetContext context(settings, nullptr, fixture.platforms);
        const QString flameApi = BuildConfig.curseForgeApiBaseUrl + "/mods/1";
        const QString modrinthApi = BuildConfig.modrinthProductionUrl + "/project/x";
        QVERIFY(platformHeader(context, modrinthApi, "Authorization").isEmpty());

        settings->set("ModrinthToken", "mrp_first");
        settings->set("FlameKeyOverride", "cf-first");
        QCOMPARE(platformHeader(context, modrinthApi, "Authorization"), QByteArray("mrp_first"));
        QCOMPARE(platformHeader(context, flameApi, "x-api-key"), QByteArray("cf-first"));
        QVERIFY(platformHeader(context, modrinthApi, "x-api-key").isEmpty());
        QVERIFY(platformHeader(context, flameApi, "Authorization").isEmpty());

        settings->set("ModrinthToken", "mrp_second");
        settings->set("FlameKeyOverride", "cf-second");
        QCOMPARE(platformHeader(context, modrinthApi, "Authorization"), QByteArray("mrp_second"));
        QCOMPARE(platformHeader(context, flameApi, "x-api-key"), QByteArray("cf-second"));

        // After a reset the header is gone; the context must not go on sending the last key it
        // knew.
        settings->reset("FlameKeyOverride");
        QVERIFY(platformHeader(context, flameApi, "x-api-key").isEmpty());
    }

    // The hidden override moves the CurseForge client and its key together, as Modrinth's does.
    void flameOverrideTakesTheKeyAlong()
    {
        NetworkSettingsFixture fixture;
        auto* settings = fixture.settings.get();
        // Again with a trailing slash, which the base returned below no longer has.
        settings->set("FlameAPIURLOverride", "http://127.0.0.1:4567/v1/");
        settings->set("FlameKeyOverride", "cf-key");
        LauncherNetContext context(settings, nullptr, fixture.platforms);
        QCOMPARE(context.apiHosts().base(Flame::apiServiceName, BuildConfig.curseForgeApiBaseUrl),
                 QString("http://127.0.0.1:4567/v1"));
        QCOMPARE(platformHeader(context, "http://127.0.0.1:4567/v1/mods/1", "x-api-key"), QByteArray("cf-key"));
        // As with the Modrinth token, another port on the same machine gets nothing, and neither
        // does the built-in host once the override is in force.
        QVERIFY(platformHeader(context, "http://127.0.0.1:4568/v1/mods/1", "x-api-key").isEmpty());
        QVERIFY(platformHeader(context, BuildConfig.curseForgeApiBaseUrl + "/mods/1", "x-api-key").isEmpty());
        QCOMPARE(Flame::apiBaseUrl(context), QString("http://127.0.0.1:4567/v1"));
        QCOMPARE(Flame::apiBaseUrl(Net::Context()), BuildConfig.curseForgeApiBaseUrl);

        settings->set("FlameAPIURLOverride", "ftp://127.0.0.1/v1");
        LauncherNetContext refused(settings, nullptr, fixture.platforms);
        QCOMPARE(refused.apiHosts().base(Flame::apiServiceName, BuildConfig.curseForgeApiBaseUrl),
                 BuildConfig.curseForgeApiBaseUrl);
    }

    void proxyByType_data()
    {
        // The expected type is a number so that -1 can mark the row whose result depends on the
        // machine.
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("proxyType");
        QTest::newRow("socks5") << "SOCKS5" << int(QNetworkProxy::Socks5Proxy);
        QTest::newRow("http") << "HTTP" << int(QNetworkProxy::HttpProxy);
        QTest::newRow("none") << "None" << int(QNetworkProxy::NoProxy);
        // Any other spelling means the system's configuration, whatever that is here.
        QTest::newRow("socks5 other case") << "Socks5" << -1;
    }
    void proxyByType()
    {
        QFETCH(QString, type);
        QFETCH(int, proxyType);
        QNetworkAccessManager network;
        NetworkSettings::applyProxy(&network, type, "127.0.0.1", 3128, "user", "pa55word");
        // The system's proxy is unknown here, so this asks only that the given one was not
        // applied: a type other than SOCKS5 or a port other than 3128 is enough.
        if (proxyType < 0)
            QVERIFY(network.proxy().type() != QNetworkProxy::Socks5Proxy || network.proxy().port() != 3128);
        else
            QCOMPARE(int(network.proxy().type()), proxyType);
        // With "None" the address and password have no use, so they are compared only for the two
        // real proxy types.
        if (proxyType == QNetworkProxy::Socks5Proxy || proxyType == QNetworkProxy::HttpProxy) {
            QCOMPARE(network.proxy().port(), quint16(3128));
            QCOMPARE(network.proxy().password(), QString("pa55word"));
        }
        // These two settings hold for the whole process. Putting them back keeps a system proxy
        // found by the last row away from tests that talk to loopback servers.
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    }

    void jarLookupOrder()
    {
        QTemporaryDir root;
        // A random name, so that no jar already present in one of the searched folders can be
        // found by accident.
        const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + ".jar";
        QCOMPARE(LauncherJars::find(name, root.path()), QString());
        // QCOMPARE treats a null string and an empty one as equal; this line also asks for null,
        // the mark for "not found".
        QVERIFY(LauncherJars::find(name, root.path()).isNull());

        // The jars folder next to the program's own folder. The search may return the path with
        // ".." still in it, so both sides are cleaned before they are compared.
        const QString above = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../jars/" + name);
        writeFixtureFile(above, "jar");
        QCOMPARE(QDir::cleanPath(LauncherJars::find(name, root.path())), above);
        // Now both places hold the file, and the one below the given root has to win.
        writeFixtureFile(root.filePath("jars/" + name), "jar");
        QCOMPARE(LauncherJars::find(name, root.path()), root.filePath("jars/" + name));
        // This file lies outside the temporary folder and has to be removed by hand. rmdir()
        // removes only an empty folder, so a jars folder with other files in it stays.
        QFile::remove(above);
        QDir().rmdir(QFileInfo(above).absolutePath());
    }
};

QUILL_GUI_TEST(NetworkSettingsTest)
#include "NetworkSettingsTest.moc"
#include "util/MainThreadCheck.h"
