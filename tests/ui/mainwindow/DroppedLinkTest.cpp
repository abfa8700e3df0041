/*
 * Checks how DroppedLink::read() sorts a link by its text, with no window or network involved. The
 * data function pairs a link with the expected kind and one detail string. The test reads the link
 * with the built-in platforms and the launcher's own scheme, compares the kind, then compares the
 * detail with the field that this kind fills.
 */
#include <QTest>

#include "TestRegistry.h"
#include "modplatform/PlatformRegistry.h"
#include "ui/mainwindow/DroppedLink.h"

using DroppedLink::Kind;

// What a link handed to the launcher asks for, read from the link alone.
class DroppedLinkTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linksAreRead_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("kind");
        // What this holds depends on the kind: a log text, an error text, a sign-in code, a
        // platform file or an address.
        QTest::addColumn<QString>("detail");
        const QString own = "quillmere-launcher://";
        const QString pack = "https://example.org/packs/p.zip";
        // Colons and slashes are encoded too, so the address starts https%3A%2F%2F and fits in one
        // query value or one path segment.
        const QString encoded = QUrl::toPercentEncoding(pack);
        QTest::newRow("blanks") << "  " << int(Kind::Skip) << "";
        QTest::newRow("a bare path") << "/tmp/pack.zip" << int(Kind::LocalFile) << "file:///tmp/pack.zip";
        QTest::newRow("sign-in reply") << own + "oauth?code=abc" << int(Kind::SignInReply) << "abc";
        QTest::newRow("curseforge link") << "curseforge://install?addonId=1&fileId=2" << int(Kind::PlatformFile)
                                         << "curseforge:1/2";
        // An incomplete install link is skipped with a log text; it is not refused with an error
        // for the player.
        QTest::newRow("curseforge link without file") << "curseforge://install?addonId=1" << int(Kind::Skip)
                                                      << "Invalid curseforge link: curseforge://install?addonId=1";
        // The platform is written CurseForge in the link and comes back as the id curseforge.
        QTest::newRow("own install link")
            << own + "install?platform=CurseForge&addonId=1&fileId=2" << int(Kind::PlatformFile) << "curseforge:1/2";
        QTest::newRow("own install link, other platform")
            << own + "install?platform=modrinth&addonId=1&fileId=2" << int(Kind::Skip)
            << "Invalid mod distribution platform: modrinth";
        QTest::newRow("import link") << own + "import?url=" + encoded << int(Kind::ImportLink) << pack;
        // read() is handed just the current scheme, so it must know this older one by itself.
        QTest::newRow("older scheme's import link")
            << "tavrolauncher://import?url=" + encoded << int(Kind::ImportLink) << pack;
        QTest::newRow("import link, path form") << own + "import/" + encoded << int(Kind::ImportLink) << pack;
        QTest::newRow("import link, ftp target")
            << own + "import?url=" + QUrl::toPercentEncoding("ftp://example.org/p.zip") << int(Kind::Refused)
            << "Invalid import link: URL must be http(s).";
        QTest::newRow("import link without target")
            << own + "import" << int(Kind::Refused) << "Invalid import link: missing 'url' parameter.";
        QTest::newRow("a web link") << pack << int(Kind::Download) << pack;
        QTest::newRow("an ftp link") << "ftp://example.org/p.zip" << int(Kind::Refused)
                                     << "Cannot import ftp://example.org/p.zip: only local files and http(s) "
                                        "addresses can be imported.";
    }
    void linksAreRead()
    {
        QFETCH(QString, link);
        QFETCH(int, kind);
        QFETCH(QString, detail);
        const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
        const DroppedLink::Reading reading = DroppedLink::read(QUrl(link), "quillmere-launcher", &platforms);
        // QCOMPARE leaves the test on a mismatch, so the switch below runs with the expected kind.
        QCOMPARE(int(reading.kind), kind);
        switch (reading.kind) {
            case Kind::Skip:
                QCOMPARE(reading.log, detail);
                break;
            case Kind::Refused:
                QCOMPARE(reading.error, detail);
                break;
            case Kind::SignInReply:
                QCOMPARE(reading.reply.value("code").toString(), detail);
                break;
            case Kind::PlatformFile:
                // Platform curseforge, addon 1 and file 2 give "curseforge:1/2".
                QCOMPARE(reading.platformId + ':' + reading.addonId + '/' + reading.fileId, detail);
                break;
            // Local files, import links and downloads all carry their target in url.
            default:
                QCOMPARE(reading.url.toString(), detail);
        }
    }
};

QUILL_TEST(DroppedLinkTest)
#include "DroppedLinkTest.moc"
