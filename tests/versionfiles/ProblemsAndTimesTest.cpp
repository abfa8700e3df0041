/*
 * Checks how a container settles on its worst problem, what a record can derive from a bare asset
 * index id, and how date-time text converts to QDateTime and back. The time tests are table
 * driven: a slot ending in _data fills the rows, and the slot of the same name fetches them column
 * by column.
 */
#include <QTest>
#include <QTimeZone>

#include "TestRegistry.h"
#include "base/BuildConfig.h"
#include "versionfiles/MojangDownloadInfo.h"
#include "versionfiles/ProblemProvider.h"
#include "versionfiles/TimeStamps.h"

// Problem collection, asset index records from bare ids and the date-time text of version files.
class ProblemsAndTimesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void severityIsTheWorstAdded()
    {
        ProblemContainer problems;
        QCOMPARE(problems.getProblemSeverity(), ProblemSeverity::None);
        problems.addProblem(ProblemSeverity::Error, "broken");
        // The milder problem is added last, so a container that kept the latest severity instead
        // of the worst would report Warning and fail.
        problems.addProblem(ProblemSeverity::Warning, "odd");
        QCOMPARE(problems.getProblemSeverity(), ProblemSeverity::Error);
        const QList<PatchProblem> list = problems.getProblems();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].description, "broken");
        QCOMPARE(list[1].severity, ProblemSeverity::Warning);
    }

    void assetIndexFromBareId()
    {
        const MojangAssetIndexInfo legacy("legacy");
        QVERIFY(!legacy.known);
        QCOMPARE(legacy.id, "legacy");
        QCOMPARE(legacy.url, BuildConfig.gameMetaHostUrl +
                                 "/mc/assets/legacy/c0fd82e8ce9fbc93119e40d96d5a4e62cfa3f729/legacy.json");
        const MojangAssetIndexInfo other("1.7.10");
        QCOMPARE(other.url, BuildConfig.legacyAssetStoreUrl + "/Minecraft.Download/indexes/1.7.10.json");
        QVERIFY(other.url.startsWith("https://"));
        // Besides the address nothing is derived from an id, so the hash stays empty and both
        // sizes stay zero.
        QVERIFY(other.sha1.isEmpty());
        QCOMPARE(other.size, 0);
        QCOMPARE(other.totalSize, 0);
    }

    void readsTimeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("written");
        const QDateTime utc(QDate(2013, 6, 25), QTime(13, 8, 56), Qt::UTC);
        QTest::newRow("zero offset") << "2013-06-25T13:08:56+00:00" << utc << "2013-06-25T13:08:56+00:00";
        QTest::newRow("letter Z") << "2013-06-25T13:08:56Z" << utc << "2013-06-25T13:08:56+00:00";
        // 15:08:56 at +02:00 is the same instant as 13:08:56 UTC.
        QTest::newRow("east offset") << "2013-06-25T15:08:56+02:00" << utc << "2013-06-25T15:08:56+02:00";
    }
    void readsTimeText()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, time);
        QFETCH(QString, written);
        const QDateTime read = timeFromS3Time(text);
        // QDateTime equality compares instants and ignores the offset, so the kept offset shows
        // only when the value is written back.
        QCOMPARE(read, time);
        QCOMPARE(timeToS3Time(read), written);
    }

    void emptyTextIsNoTime() { QVERIFY(timeFromS3Time("").isNull()); }

    void writesOffsets_data()
    {
        QTest::addColumn<int>("offsetSeconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("east 5:30") << (5 * 3600 + 30 * 60) << "2020-01-02T08:34:05+05:30";
        QTest::newRow("west 3:00") << (-3 * 3600) << "2020-01-02T00:04:05-03:00";
        // The clock moves by the full 1:30:45, from 03:04:05 to 04:34:50, while the printed offset
        // ends at minutes. Read back, this text would mean 03:04:50 UTC.
        QTest::newRow("seconds dropped") << (3600 + 30 * 60 + 45) << "2020-01-02T04:34:50+01:30";
        QTest::newRow("utc") << 0 << "2020-01-02T03:04:05+00:00";
    }
    void writesOffsets()
    {
        QFETCH(int, offsetSeconds);
        QFETCH(QString, text);
        const QDateTime utc(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
        QCOMPARE(timeToS3Time(utc.toOffsetFromUtc(offsetSeconds)), text);
    }
};

QUILL_TEST(ProblemsAndTimesTest)
#include "ProblemsAndTimesTest.moc"
