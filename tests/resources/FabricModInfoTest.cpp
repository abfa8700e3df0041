/*
 * Feeds JSON bytes to ReadFabricModInfo and ReadQuiltModInfo and compares the returned details
 * with an expected list of lines. Qt Test calls the slot with the "_data" suffix first, then runs
 * the matching slot once for each row, which fetches its columns by name. A helper flattens the
 * details to text, so one comparison covers the whole result and a failure shows the line that
 * differs. Both tests also capture the log: a Fabric row must log nothing, a Quilt row must log
 * exactly the warning it names, or none.
 */
#include <QTest>

#include "LogCapture.h"
#include "TestRegistry.h"
#include "resources/FabricModInfo.h"

Q_DECLARE_METATYPE(ModDetails)

namespace {
// The members a case looks at, as "key=value" lines, so a table row states its whole expectation.
QStringList summary(const ModDetails& details)
{
    // These three lines are there even when the values are empty, so a failed read shows as "id=",
    // "name=", "version=". The members below add a line only when they hold something, so a row
    // that leaves one out also asserts that it is empty.
    QStringList lines{"id=" + details.mod_id, "name=" + details.name, "version=" + details.version};
    if (!details.description.isEmpty())
        lines << "description=" + details.description;
    // The list is tested, not the joined text, so an empty author still counts: "Ann", "Bo" and ""
    // give "authors=Ann|Bo|".
    if (!details.authors.isEmpty())
        lines << "authors=" + details.authors.join('|');
    if (!details.homepage.isEmpty())
        lines << "homepage=" + details.homepage;
    if (!details.issueTracker.isEmpty())
        lines << "issues=" + details.issueTracker;
    // One line for each licence, in list order. An empty part keeps its slash, so a missing url
    // shows as "MIT/MIT//MIT".
    for (const ModLicense& licence : details.licenses)
        lines << QString("license=%1/%2/%3/%4").arg(licence.name, licence.id, licence.url, licence.description);
    if (!details.iconFile.isEmpty())
        lines << "icon=" + details.iconFile;
    if (!details.dependencies.isEmpty())
        lines << "depends=" + details.dependencies.join('|');
    return lines;
}
}  // namespace

class FabricModInfoTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fabric_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("expected");
        // Without a schema version the authors, contact and depends members are passed over
        // although the JSON has them. The name is not given, so it falls back to the id.
        QTest::newRow("no schema version reads four members")
            << QByteArray(
                   "{\"id\":\"a\",\"version\":\"1\",\"description\":\"d\",\"authors\":[\"x\"],\"contact\":{"
                   "\"homepage\":\"h\"},"
                   "\"depends\":{\"b\":\"*\"}}")
            << QStringList{"id=a", "name=a", "version=1", "description=d"};
        // A name that is present but null stays empty; only a missing name is replaced by the id,
        // as the other rows show.
        QTest::newRow("null name is empty") << QByteArray("{\"schemaVersion\":1,\"id\":\"a\",\"name\":null}")
                                            << QStringList{"id=a", "name=", "version="};
        // A text is taken as it is and an object gives its "name". The number 5 is not dropped but
        // becomes an empty author, hence the bar at the end.
        QTest::newRow("authors of every kind")
            << QByteArray("{\"schemaVersion\":1,\"id\":\"a\",\"authors\":[\"Ann\",{\"name\":\"Bo\",\"contact\":{}},5]}")
            << QStringList{"id=a", "name=a", "version=", "authors=Ann|Bo|"};
        QTest::newRow("contact")
            << QByteArray("{\"schemaVersion\":1,\"id\":\"a\",\"contact\":{\"homepage\":\"h\",\"issues\":\"i\"}}")
            << QStringList{"id=a", "name=a", "version=", "homepage=h", "issues=i"};
        // A plain word fills the name, id and description of the licence and leaves the url empty.
        QTest::newRow("licence word") << QByteArray("{\"schemaVersion\":1,\"id\":\"a\",\"license\":\"MIT\"}")
                                      << QStringList{"id=a", "name=a", "version=", "license=MIT/MIT//MIT"};
        QTest::newRow("two licences") << QByteArray(
                                             "{\"schemaVersion\":1,\"id\":\"a\",\"license\":[\"MIT\",\"Apache-2.0\"]}")
                                      << QStringList{"id=a", "name=a", "version=", "license=MIT/MIT//MIT",
                                                     "license=Apache-2.0/Apache-2.0//Apache-2.0"};
        // An object fills only what it states, so the id between the first two slashes and the
        // description after the last one are empty.
        QTest::newRow("licence object")
            << QByteArray(
                   "{\"schemaVersion\":1,\"id\":\"a\",\"license\":{\"name\":\"Custom\",\"url\":\"https://x.example\"}}")
            << QStringList{"id=a", "name=a", "version=", "license=Custom//https://x.example/"};
        // Neither text, array nor object: no licence is added, and the rest is still read.
        QTest::newRow("licence number") << QByteArray("{\"schemaVersion\":1,\"id\":\"a\",\"license\":5}")
                                        << QStringList{"id=a", "name=a", "version="};
        // Sizes compare as numbers. Compared as text, "32" would come after "128" and m.png would
        // win.
        QTest::newRow("largest icon")
            << QByteArray(
                   "{\"schemaVersion\":1,\"id\":\"a\",\"icon\":{\"16\":\"s.png\",\"128\":\"l.png\",\"32\":\"m.png\"}}")
            << QStringList{"id=a", "name=a", "version=", "icon=l.png"};
        QTest::newRow("icon size with x")
            << QByteArray("{\"schemaVersion\":1,\"id\":\"a\",\"icon\":{\"64x64\":\"i.png\"}}")
            << QStringList{"id=a", "name=a", "version=", "icon=i.png"};
        // With no size to compare, the entry with the first key in sorted order is taken: "big"
        // comes before "small", though the JSON has them the other way round.
        QTest::newRow("icon keys without numbers")
            << QByteArray("{\"schemaVersion\":1,\"id\":\"a\",\"icon\":{\"small\":\"s.png\",\"big\":\"b.png\"}}")
            << QStringList{"id=a", "name=a", "version=", "icon=b.png"};
        QTest::newRow("empty icon object") << QByteArray("{\"schemaVersion\":1,\"id\":\"a\",\"icon\":{}}")
                                           << QStringList{"id=a", "name=a", "version="};
        // "fabricloader", "minecraft" and "fabric-api" are filtered out, while "fabric" is an
        // ordinary dependency and stays.
        QTest::newRow("depends without the loader's own")
            << QByteArray(
                   "{\"schemaVersion\":1,\"id\":\"a\",\"depends\":{\"fabricloader\":\"*\",\"minecraft\":\"*\","
                   "\"fabric-api\":\"*\",\"fabric\":\"*\",\"sodium\":\"*\"}}")
            << QStringList{"id=a", "name=a", "version=", "depends=fabric|sodium"};
        QTest::newRow("not JSON") << QByteArray("{") << QStringList{"id=", "name=", "version="};
        // 1.5 must not be cut to 1: the missing licence line shows that the file is read as one
        // without a schema version.
        QTest::newRow("fractional schema version")
            << QByteArray("{\"schemaVersion\":1.5,\"id\":\"a\",\"license\":\"MIT\"}")
            << QStringList{"id=a", "name=a", "version="};
        // Far beyond any integer: read as no version, never converted.
        QTest::newRow("huge schema version") << QByteArray("{\"schemaVersion\":1e300,\"id\":\"a\",\"license\":\"MIT\"}")
                                             << QStringList{"id=a", "name=a", "version="};
        // Just below the smallest signed 64-bit integer, about -9.22e18, where converting the
        // double would be undefined behaviour in C++.
        QTest::newRow("huge negative schema version")
            << QByteArray("{\"schemaVersion\":-9.3e18,\"id\":\"a\",\"license\":\"MIT\"}")
            << QStringList{"id=a", "name=a", "version="};
    }
    void fabric()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, expected);
        // Has to exist before the reader runs, so that the check below sees what the reader logs.
        LogCapture log;
        QCOMPARE(summary(ModUtils::ReadFabricModInfo(json)), expected);
        QVERIFY(log.lines().isEmpty());
    }

    void quilt_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("warning");
        // An unsupported version gives empty details without a warning, although the id and
        // version are there to be read.
        QTest::newRow("schema version 2 is silent")
            << QByteArray("{\"schema_version\":2,\"quilt_loader\":{\"id\":\"a\",\"version\":\"1\"}}")
            << QStringList{"id=", "name=", "version="} << "";
        // Reading stops at the first bad member and keeps what came before it. The id is already
        // set; the name comes after the version, so it does not even fall back to the id.
        QTest::newRow("no version") << QByteArray("{\"schema_version\":1,\"quilt_loader\":{\"id\":\"a\"}}")
                                    << QStringList{"id=a", "name=", "version="}
                                    << "Unable to parse mod info: \"Mod version is not a string\"";
        QTest::newRow("not an object") << QByteArray("[]") << QStringList{"id=", "name=", "version="}
                                       << "Unable to parse mod info: \"quilt.mod.json is not an object\"";
        QTest::newRow("no loader") << QByteArray("{\"schema_version\":1}") << QStringList{"id=", "name=", "version="}
                                   << "Unable to parse mod info: \"Quilt mod info is not an object\"";
        // The authors are the keys of the object and the roles are ignored. QJsonObject keeps its
        // keys sorted, so Amy precedes Zed.
        QTest::newRow("contributors by name") << QByteArray(
                                                     "{\"schema_version\":1,\"quilt_loader\":{\"id\":\"a\",\"version\":"
                                                     "\"1\",\"metadata\":{\"name\":\"A\","
                                                     "\"contributors\":{\"Zed\":\"Owner\",\"Amy\":\"Artist\"}}}}")
                                              << QStringList{"id=a", "name=A", "version=1", "authors=Amy|Zed"} << "";
        // The homepage 5 stops the reading halfway. Name, description and authors were set before
        // it and stay; licence, icon and depends come later and are missing from the result,
        // though the JSON has them all.
        QTest::newRow("homepage that is no text")
            << QByteArray(
                   "{\"schema_version\":1,\"quilt_loader\":{\"id\":\"a\",\"version\":\"1\",\"metadata\":{"
                   "\"description\":\"d\","
                   "\"contributors\":{\"Amy\":\"x\"},\"contact\":{\"homepage\":5},\"license\":\"MIT\",\"icon\":\"i."
                   "png\"},"
                   "\"depends\":[\"b\"]}}")
            << QStringList{"id=a", "name=a", "version=1", "description=d", "authors=Amy"}
            << "Unable to parse mod info: \"Value is not a string\"";
        // "minecraft" and "quilt_loader" are filtered out by exact name, so "quiltify" stays. An
        // object counts by its id unless "optional" is true: "one" and "three" stay, "two" goes.
        // The 5 is skipped without a warning.
        QTest::newRow("dependencies")
            << QByteArray(
                   "{\"schema_version\":1,\"quilt_loader\":{\"id\":\"a\",\"version\":\"1\",\"depends\":[\"minecraft\","
                   "\"quilt_loader\",\"quiltify\",{\"id\":\"one\"},{\"id\":\"two\",\"optional\":true},"
                   "{\"id\":\"three\",\"optional\":false},5]}}")
            << QStringList{"id=a", "name=a", "version=1", "depends=quiltify|one|three"} << "";
    }
    void quilt()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, expected);
        QFETCH(QString, warning);
        LogCapture log;
        QCOMPARE(summary(ModUtils::ReadQuiltModInfo(json)), expected);
        // Messages of other levels are left out, so they cannot fail a row.
        QStringList warnings;
        for (const LogCapture::Entry& entry : log.entries()) {
            if (entry.type == QtWarningMsg)
                warnings << entry.message;
        }
        // An empty column has to become an empty list; a list holding one empty text would never
        // equal "no warnings".
        QCOMPARE(warnings, warning.isEmpty() ? QStringList() : QStringList{warning});
    }
};

QUILL_TEST(FabricModInfoTest)
#include "FabricModInfoTest.moc"
