/*
 * Checks how the name of the local time zone is found and placed in TZ. One table tests cutting a
 * zone name out of a link target's text alone. The next builds real links and copies in a
 * temporary folder, because there the file behind the name decides as well. The last two tests
 * call pinLocalTimeZone, which works on the process environment, so they hold a ScopedEnvironment
 * while they run. Each _data method fills the rows that the test of the same name fetches.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "ScopedEnvironment.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "platform/LocalTimeZone.h"

class LocalTimeZoneTest : public QObject
{
    Q_OBJECT
private slots:
    void zoneNameInLinkTarget_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("name");
        QTest::newRow("area and city") << "/usr/share/zoneinfo/Europe/Berlin"
                                       << "Europe/Berlin";
        QTest::newRow("one part") << "/usr/share/zoneinfo/UTC"
                                  << "UTC";
        // The name is everything after "zoneinfo/", so a subfolder such as posix stays part of it.
        QTest::newRow("posix folder") << "/usr/share/zoneinfo/posix/Asia/Tokyo"
                                      << "posix/Asia/Tokyo";
        QTest::newRow("another zone folder") << "/usr/lib/zoneinfo/America/New_York"
                                             << "America/New_York";
        // The path has no folder called zoneinfo, and an empty result stands for "no name".
        QTest::newRow("no zone folder") << "/etc/zones/Europe/Berlin"
                                        << "";
        QTest::newRow("the folder itself") << "/usr/share/zoneinfo/"
                                           << "";
        // A ".." part is refused as it stands, not resolved: the name has to stay below the zone
        // folder.
        QTest::newRow("a way out") << "/usr/share/zoneinfo/../../../etc/passwd"
                                   << "";
        QTest::newRow("an empty part") << "/usr/share/zoneinfo/Europe//Berlin"
                                       << "";
        // The name ends up in TZ, where the C library gives some text a meaning of its own. A
        // leading colon is one such case, and the comma-separated daylight saving rules of the
        // next row are another.
        QTest::newRow("read as a file name") << "/usr/share/zoneinfo/:Europe/Berlin"
                                             << "";
        QTest::newRow("read as rules") << "/usr/share/zoneinfo/EST5EDT,M3.2.0,M11.1.0"
                                       << "";
    }
    void zoneNameInLinkTarget()
    {
        QFETCH(QString, target);
        QFETCH(QString, name);
        QCOMPARE(Platform::zoneNameInLinkTarget(target), name);
    }

    // The name is given only where the zone folder holds the very file the link leads to.
    void zoneNameOf_data()
    {
        QTest::addColumn<QString>("linkTarget");
        QTest::addColumn<bool>("copyInstead");
        QTest::addColumn<QString>("name");
        // The '@' is replaced by the temporary folder's path in the test, since that path is not
        // known when the rows are made.
        QTest::newRow("absolute link") << "@/zoneinfo/Area/City" << false << "Area/City";
        // A relative target counts from the folder that holds the link, here the temporary folder
        // with zoneinfo in it.
        QTest::newRow("relative link") << "zoneinfo/Area/City" << false << "Area/City";
        QTest::newRow("a copy, no link") << "" << true << "";
        // The text alone would give Area/City, but the link leads to the file under elsewhere, not
        // to the one in the zone folder passed in.
        QTest::newRow("a zone of another folder") << "@/elsewhere/zoneinfo/Area/City" << false << "";
        QTest::newRow("a missing zone") << "@/zoneinfo/Area/Gone" << false << "";
        QTest::newRow("outside any zone folder") << "@/own-zone" << false << "";
    }
    void zoneNameOf()
    {
        QFETCH(QString, linkTarget);
        QFETCH(bool, copyInstead);
        QFETCH(QString, name);
        QTemporaryDir dir;
        writeFixtureFile(dir.filePath("zoneinfo/Area/City"), "TZif city");
        writeFixtureFile(dir.filePath("elsewhere/zoneinfo/Area/City"), "TZif another city");
        writeFixtureFile(dir.filePath("own-zone"), "TZif own");
        const QString localTime = dir.filePath("localtime");
        if (copyInstead)
            QVERIFY(QFile::copy(dir.filePath("zoneinfo/Area/City"), localTime));
        else
            QVERIFY(QFile::link(QString(linkTarget).replace('@', dir.path()), localTime));
        QCOMPARE(Platform::zoneNameOf(localTime, dir.filePath("zoneinfo")), name);
    }

    // A zone the user chose in TZ, even the empty one (UTC), is never replaced.
    void aZoneGivenInTzStays_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::newRow("a name") << QByteArray("Pacific/Auckland");
        // Empty but not null, unlike the QByteArray() with which the last test takes variables
        // away.
        QTest::newRow("empty") << QByteArray("");
    }
    void aZoneGivenInTzStays()
    {
        QFETCH(QByteArray, tz);
        const ScopedEnvironment env({{"TZ", tz}});
        // An empty return value means that no zone was pinned.
        QCOMPARE(Platform::pinLocalTimeZone(), QString());
        QCOMPARE(qgetenv("TZ"), tz);
    }

    // Without TZ the system's zone is named, and local times stay what they were.
    void withoutTzTheSystemZoneIsNamed()
    {
        const QString expected = Platform::zoneNameOf("/etc/localtime", "/usr/share/zoneinfo");
        if (expected.isEmpty())
            QSKIP("/etc/localtime names no zone of /usr/share/zoneinfo here");
        // TZDIR goes too, because the C library would look up zone names in the folder it gives.
        const ScopedEnvironment env({{"TZ", QByteArray()}, {"TZDIR", QByteArray()}});
        const QDateTime moment = QDateTime::fromSecsSinceEpoch(1'790'000'000);
        // The offset is taken before TZ changes, and the same fixed instant is converted afresh
        // afterwards, so a daylight saving change between two runs cannot affect the comparison.
        const int offsetBefore = moment.toLocalTime().offsetFromUtc();
        QCOMPARE(Platform::pinLocalTimeZone(), expected);
        QCOMPARE(qgetenv("TZ"), expected.toUtf8());
        QCOMPARE(QDateTime::fromSecsSinceEpoch(1'790'000'000).toLocalTime().offsetFromUtc(), offsetBefore);
    }
};

QUILL_TEST(LocalTimeZoneTest)
#include "LocalTimeZoneTest.moc"
