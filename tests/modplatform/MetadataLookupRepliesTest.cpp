/*
 * Feeds hand-built JSON replies to the Modrinth and CurseForge lookup readers and checks which
 * entries come back. The version tests pass a reply together with the hashes or fingerprints that
 * were asked for, and compare the keys of the returned map. The project test passes whole replies
 * and checks the entries by position. Most cases place a bad entry among good ones, because the
 * two platforms react differently: one skips it, the other may end the reading there.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "CurseForgeFixtures.h"
#include "LogCapture.h"
#include "ModrinthFixtures.h"
#include "TestRegistry.h"
#include "modplatform/flame/FlamePlatform.h"
#include "modplatform/modrinth/ModrinthPlatform.h"

namespace {
// The fingerprint goes inside the file object, replacing one the fixture may have set. Tests
// expect it back as a decimal key, so 111 becomes "111".
QJsonObject fingerprinted(int fileId, qint64 fingerprint)
{
    QJsonObject file = CurseForgeFixtures::file(fileId, 10, "2024-01-10");
    file.insert("fileFingerprint", fingerprint);
    return QJsonObject{{"id", fileId}, {"file", file}};
}
}  // namespace

class MetadataLookupRepliesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void modrinthVersionsAnswerOnlyForWhatWasAsked()
    {
        // Each hash stands for one outcome: known has a readable version, broken has an object
        // that is no version, missing has no entry, and notAsked has a readable version that was
        // not requested.
        const QString known(128, 'a'), broken(128, 'b'), missing(128, 'c'), notAsked(128, 'd');
        const QJsonObject answer{{known, ModrinthFixtures::version("v1", "p1", "2024-01-10")},
                                 {broken, QJsonObject{{"id", 5}}},
                                 {notAsked, ModrinthFixtures::version("v2", "p2", "2024-01-10")}};
        QStringList unknown;
        LogCapture log;
        const auto found = ModPlatform::ModrinthPlatform().readLookupVersions(QJsonDocument(answer),
                                                                              {known, broken, missing}, &unknown);
        // The version under notAsked reads well but must not appear, as the result is limited to
        // the hashes passed in.
        QCOMPARE(found.keys(), QStringList{known});
        QCOMPARE(found.value(known).projectId, QVariant("p1"));
        // Sorting keeps the check independent of the order in which hashes are reported. An
        // unreadable entry counts as unknown just like an absent one.
        unknown.sort();
        QCOMPARE(unknown, (QStringList{broken, missing}));

        // The list still holds two hashes from the first call, so it is cleared before the second.
        // That reply is an array instead of an object: it yields no versions, and known is not
        // reported as unknown either.
        unknown.clear();
        QVERIFY(ModPlatform::ModrinthPlatform()
                    .readLookupVersions(QJsonDocument(QJsonArray{}), {known}, &unknown)
                    .isEmpty());
        QVERIFY(unknown.isEmpty());
    }

    // A version of two files, looked up by one of them: the record describes that file, not the primary one.
    void modrinthVersionsDescribeTheAskedFile_data()
    {
        // The column is an index into the files array built by the test.
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("preferred");
        QTest::newRow("the primary file") << 0 << true;
        QTest::newRow("the second file") << 1 << false;
    }
    void modrinthVersionsDescribeTheAskedFile()
    {
        QFETCH(int, asked);
        QFETCH(bool, preferred);
        QJsonObject primary = ModrinthFixtures::file("main.jar", true);
        primary.insert("hashes", QJsonObject{{"sha512", QString(128, 'a')}});
        QJsonObject second = ModrinthFixtures::file("extra.jar", false);
        second.insert("hashes", QJsonObject{{"sha512", QString(128, 'b')}});
        const QJsonArray files{primary, second};
        // Both files are in the version in every row, so the hash alone tells the reader which one
        // to describe. With asked = 1 the reply is keyed by 128 times 'b', and the record must
        // carry the address of extra.jar and preferred = false.
        const QJsonObject file = files.at(asked).toObject();
        const QString hash = file.value("hashes").toObject().value("sha512").toString();
        const QJsonObject answer{{hash, ModrinthFixtures::version("v1", "p1", "2024-01-10", files)}};

        // The list of unknown hashes is optional; null means the caller does not want it.
        const auto found = ModPlatform::ModrinthPlatform().readLookupVersions(QJsonDocument(answer), {hash}, nullptr);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.value(hash).hash, hash);
        QCOMPARE(found.value(hash).hashAlgorithm, QString("sha512"));
        QCOMPARE(found.value(hash).downloadUrl, file.value("url").toString());
        QCOMPARE(found.value(hash).preferred, preferred);
    }

    void flameMatchesStopAtAnEmptyOne_data()
    {
        QTest::addColumn<QJsonArray>("matches");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("two pending matches")
            << QJsonArray{fingerprinted(1, 111), fingerprinted(2, 222)} << QStringList{"111", "222"};
        // Fingerprint 222 was asked for and is in the reply, yet it is lost because it follows the
        // empty object.
        QTest::newRow("an empty match ends the reading")
            << QJsonArray{fingerprinted(1, 111), QJsonObject{}, fingerprinted(2, 222)} << QStringList{"111"};
        // Unlike an empty match, an unrequested fingerprint does not stop the loop: 333 is passed
        // over and 222 is still found.
        QTest::newRow("a fingerprint not asked is skipped")
            << QJsonArray{fingerprinted(3, 333), fingerprinted(2, 222)} << QStringList{"222"};
        QTest::newRow("no matches") << QJsonArray{} << QStringList{};
    }
    void flameMatchesStopAtAnEmptyOne()
    {
        QFETCH(QJsonArray, matches);
        QFETCH(QStringList, found);
        const QJsonDocument document(QJsonObject{{"data", QJsonObject{{"exactMatches", matches}}}});
        LogCapture log;
        QCOMPARE(ModPlatform::FlamePlatform().readLookupVersions(document, {"111", "222"}, nullptr).keys(), found);
    }

    void projectsOfBothPlatforms()
    {
        LogCapture log;
        // The number 5 is no project, but Modrinth reading goes on behind it, so "p2" ends up at
        // index 1.
        const QJsonArray modrinth{ModrinthFixtures::project("p1", "one", "One"), QJsonValue(5),
                                  ModrinthFixtures::project("p2", "two", "Two")};
        const auto read = ModPlatform::ModrinthPlatform().readLookupProjects(QJsonDocument(modrinth), false);
        QCOMPARE(read.size(), 2);
        QVERIFY(read.at(1).pack);
        QCOMPARE(read.at(1).pack->slug, QString("two"));
        QCOMPARE(read.at(1).id, QString("p2"));
        QVERIFY(ModPlatform::ModrinthPlatform().readLookupProjects(QJsonDocument(QJsonObject{}), false).isEmpty());

        QJsonObject unreadable = CurseForgeFixtures::project(11, "../x", "Bad");
        // Of the entries 10, 11, "x" and 12, the first two are returned. Project 12 is well formed
        // but comes after the entry that ends the reading.
        const QJsonArray flame{CurseForgeFixtures::project(10, "cf", "CF"), unreadable, QJsonObject{{"id", "x"}},
                               CurseForgeFixtures::project(12, "late", "Late")};
        const auto flameRead =
            ModPlatform::FlamePlatform().readLookupProjects(QJsonDocument(QJsonObject{{"data", flame}}), false);
        // An entry without an integer id ends the reading; one whose project does not read keeps its id.
        QCOMPARE(flameRead.size(), 2);
        QCOMPARE(flameRead.at(0).id, QString("10"));
        QVERIFY(flameRead.at(0).pack);
        QCOMPARE(flameRead.at(1).id, QString("11"));
        QVERIFY(!flameRead.at(1).pack);
        // With the last argument true, "data" holds one project object rather than an array, and
        // the result is still a list.
        const auto single = ModPlatform::FlamePlatform().readLookupProjects(
            QJsonDocument(QJsonObject{{"data", CurseForgeFixtures::project(10, "cf", "CF")}}), true);
        QCOMPARE(single.size(), 1);
    }
};

QUILL_TEST(MetadataLookupRepliesTest)
#include "MetadataLookupRepliesTest.moc"
