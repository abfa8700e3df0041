/*
 * Puts an override address into a throwaway settings object, lets registerHosts read it into a
 * Net::Context, and checks which base address and file address that context then gives. Each row
 * pairs a value with the base expected: a web address is taken up, anything else falls back to the
 * built-in one.
 */
#include <QTemporaryDir>
#include <QTest>

#include "FixtureSettings.h"
#include "TestRegistry.h"
#include "base/BuildConfig.h"
#include "modpacks/legacyftb/LegacyFTBUrls.h"
#include "net/NetContext.h"
#include "settings/INISettingsObject.h"

// The hidden override of the legacy FTB distribution server: only web addresses are taken.
class LegacyFTBUrlsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theOverridePointsAtWebServersOnly_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("base");
        const QString builtIn = BuildConfig.legacyFtbCdnBaseUrl;
        QTest::newRow("unset") << "" << builtIn;
        // The base comes back with a final slash added, since a path is appended to it directly:
        // without one, the last folder and the path would run together as FTB2static/modpacks.xml.
        QTest::newRow("loopback without a slash") << "http://127.0.0.1:5123/FTB2"
                                                  << "http://127.0.0.1:5123/FTB2/";
        QTest::newRow("https with a slash") << "https://mirror.invalid/FTB2/"
                                            << "https://mirror.invalid/FTB2/";
        QTest::newRow("a local file") << "file:///etc/" << builtIn;
        QTest::newRow("ftp") << "ftp://127.0.0.1/" << builtIn;
        // The scheme is an accepted one, but there is no host to reach, so checking the scheme
        // alone would let this through.
        QTest::newRow("no host") << "http:relative" << builtIn;
    }
    void theOverridePointsAtWebServersOnly()
    {
        QFETCH(QString, value);
        QFETCH(QString, base);
        QTemporaryDir dir;
        INISettingsObject settings(dir.filePath("launcher.cfg"), readFixtureSettings(dir.filePath("launcher.cfg")));
        settings.registerSetting(LegacyFTB::cdnUrlOverride, QString());
        settings.set(LegacyFTB::cdnUrlOverride, value);
        Net::Context context;
        LegacyFTB::registerHosts(context, &settings);
        QCOMPARE(LegacyFTB::cdnBaseUrl(context), base);
        QCOMPARE(LegacyFTB::cdnUrl(context, "static/modpacks.xml").toString(), base + "static/modpacks.xml");
        // A second context registered without settings gets the built-in base, even after the
        // first took an override: the choice belongs to the context.
        Net::Context untouched;
        LegacyFTB::registerHosts(untouched, nullptr);
        QCOMPARE(LegacyFTB::cdnBaseUrl(untouched), BuildConfig.legacyFtbCdnBaseUrl);
    }
};

QUILL_TEST(LegacyFTBUrlsTest)
#include "LegacyFTBUrlsTest.moc"
