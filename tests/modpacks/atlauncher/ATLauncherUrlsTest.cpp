/*
 * Checks which base addresses ATLauncher downloads and API calls use when the settings override
 * them. A row writes one value to both overrides in a new settings file below a temporary folder,
 * then reads both addresses back. An http or https address with a host is taken, while the other
 * values tried here fall back to the built-in address from BuildConfig.
 */
#include <QTemporaryDir>
#include <QTest>

#include "FixtureSettings.h"
#include "TestRegistry.h"
#include "base/BuildConfig.h"
#include "modpacks/atlauncher/ATLauncherUrls.h"
#include "settings/INISettingsObject.h"

class ATLauncherUrlsTest : public QObject
{
    Q_OBJECT

private slots:
    void overridesPointAtWebServersOnly_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("download");
        QTest::addColumn<QString>("api");
        const QString download = BuildConfig.atlauncherDownloadBaseUrl;
        const QString api = BuildConfig.atlauncherApiBaseUrl;
        QTest::newRow("unset") << "" << download << api;
        // A missing final slash is added, while the https row below shows that an address ending
        // in one stays as it is.
        QTest::newRow("loopback without a slash") << "http://127.0.0.1:5123"
                                                  << "http://127.0.0.1:5123/"
                                                  << "http://127.0.0.1:5123/";
        QTest::newRow("https with a path") << "https://mirror.invalid/atl/"
                                           << "https://mirror.invalid/atl/"
                                           << "https://mirror.invalid/atl/";
        QTest::newRow("a local file") << "file:///etc/" << download << api;
        QTest::newRow("ftp") << "ftp://127.0.0.1/" << download << api;
        // The scheme fits, but no host follows it, so the built-in address is used.
        QTest::newRow("no host") << "http:relative" << download << api;
    }
    void overridesPointAtWebServersOnly()
    {
        QFETCH(QString, value);
        QFETCH(QString, download);
        QFETCH(QString, api);
        QTemporaryDir dir;
        INISettingsObject settings(dir.filePath("launcher.cfg"), readFixtureSettings(dir.filePath("launcher.cfg")));
        // Both overrides are registered on the settings object before a value is set on it.
        ATLauncher::downloadUrlOverride.registerOn(settings);
        ATLauncher::apiUrlOverride.registerOn(settings);
        ATLauncher::downloadUrlOverride.set(settings, value);
        ATLauncher::apiUrlOverride.set(settings, value);
        QCOMPARE(ATLauncher::downloadBaseUrl(&settings), download);
        QCOMPARE(ATLauncher::apiBaseUrl(&settings), api);
        // Without a settings object there is no override to look up, and the built-in address
        // comes back.
        QCOMPARE(ATLauncher::downloadBaseUrl(nullptr), BuildConfig.atlauncherDownloadBaseUrl);
    }
};

QUILL_TEST(ATLauncherUrlsTest)
#include "ATLauncherUrlsTest.moc"
