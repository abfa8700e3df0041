/*
 * Feeds manifest texts to the CurseForge manifest reader and checks either the filled struct or
 * the failure text. The helper chains the reader's two steps, parsing into a Flame::Manifest and
 * then adding the files that step returned, and turns a JSON exception into its cause, so a slot
 * can compare one string. The slots run from defaults through full and lenient input to rejected
 * documents, and the last one reads from disk. Each slot fills a Manifest of its own, so no state
 * passes between them.
 */
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "filesystem/FileSystemException.h"
#include "modpacks/curseforge/FlameManifest.h"
#include "util/Json.h"

namespace {
// Carries no optional key, so whatever the reader fills in beyond these three values is a default.
// The default test and the file test share it; the other slots spell out their own text.
const QByteArray minimalManifest =
    R"({"manifestType":"minecraftModpack","manifestVersion":1,"minecraft":{"version":"1.20.1"}})";

// The reason the read failed, or "ok".
QString readManifest(const QByteArray& json, Flame::Manifest& manifest)
{
    // The inner call is an argument of the outer one, so it finishes first: if parsing throws,
    // addFiles does not run. Only JsonException becomes a text; an exception of an unrelated type
    // goes on to the test.
    try {
        Flame::addFiles(manifest, Flame::readManifest(manifest, json));
    } catch (const Json::JsonException& e) {
        // The rows of badManifestsFail compare this text word for word, so a reworded message of
        // the reader has to be changed there too.
        return e.cause();
    }
    return "ok";
}
}  // namespace

// Optional keys of a wrong type fall back to their defaults, while required keys and the entries
// of the lists are strict and fail the whole read. The slots below pin down on which side of that
// line a key stands.
class FlameManifestTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyTheRequiredKeysTakeTheDefaults()
    {
        Flame::Manifest manifest;
        QCOMPARE(readManifest(minimalManifest, manifest), QString("ok"));
        QVERIFY(manifest.isLoaded);
        QCOMPARE(manifest.manifestType, QString("minecraftModpack"));
        QCOMPARE(manifest.manifestVersion, 1);
        QCOMPARE(manifest.minecraft.version, QString("1.20.1"));
        // QString() equals every empty string, null or not, so this does not tell a missing key
        // from an empty value.
        QCOMPARE(manifest.minecraft.libraries, QString());
        QVERIFY(manifest.minecraft.modLoaders.isEmpty());
        QCOMPARE(manifest.minecraft.recommendedRam, 0);
        QCOMPARE(manifest.name, QString("Unnamed"));
        QCOMPARE(manifest.version, QString());
        QCOMPARE(manifest.author, QString("Anonymous"));
        QVERIFY(manifest.files.isEmpty());
        QCOMPARE(manifest.overrides, QString("overrides"));
    }

    void aFullManifestIsRead()
    {
        // The file ids come as 30, 10, 20, and each project id is a tenth of its file id, so
        // mixing up the two ids or keeping the written order shows in the comparisons.
        const QByteArray json = R"({
            "manifestType": "minecraftModpack", "manifestVersion": 1,
            "minecraft": {"version": "1.20.1", "libraries": "libs", "recommendedRam": 8192,
                          "modLoaders": [{"id": "forge-47.2.0"}, {"id": "fabric-0.15.3", "primary": true}]},
            "name": "Pack", "version": "2.0", "author": "Someone", "overrides": "extra",
            "files": [{"projectID": 3, "fileID": 30, "required": true},
                      {"projectID": 1, "fileID": 10, "required": false},
                      {"projectID": 2, "fileID": 20, "required": "no"}]
        })";
        Flame::Manifest manifest;
        QCOMPARE(readManifest(json, manifest), QString("ok"));
        QCOMPARE(manifest.minecraft.libraries, QString("libs"));
        QCOMPARE(manifest.minecraft.recommendedRam, 8192);
        QCOMPARE(manifest.minecraft.modLoaders.size(), 2);
        QCOMPARE(manifest.minecraft.modLoaders[0].id, QString("forge-47.2.0"));
        // This loader has no "primary" key, and a missing one reads as false.
        QCOMPARE(manifest.minecraft.modLoaders[0].primary, false);
        QCOMPARE(manifest.minecraft.modLoaders[1].id, QString("fabric-0.15.3"));
        QCOMPARE(manifest.minecraft.modLoaders[1].primary, true);
        QCOMPARE(manifest.name, QString("Pack"));
        QCOMPARE(manifest.version, QString("2.0"));
        QCOMPARE(manifest.author, QString("Someone"));
        QCOMPARE(manifest.overrides, QString("extra"));
        // Ascending file id, whatever the order in the file.
        QCOMPARE(manifest.files.keys(), (QList<qint32>{10, 20, 30}));
        // QMap-style value() gives a default entry for an absent key; the key comparison above has
        // to come first to rule that out.
        const Flame::File first = manifest.files.value(10);
        QCOMPARE(first.projectId, 1);
        QCOMPARE(first.fileId, 10);
        QCOMPARE(first.required, false);
        // Neither the folder nor the resource type is in the JSON: these are the values an entry
        // has right after reading.
        QCOMPARE(first.targetFolder, QString("mods"));
        QCOMPARE(first.resourceType, ModPlatform::ResourceType::Unknown);
        // A text is no JSON false.
        QCOMPARE(manifest.files.value(20).required, true);
        QCOMPARE(manifest.files.value(30).required, true);
    }

    void lenientKeysFallBack_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("overrides");
        QTest::addColumn<int>("ram");
        // The number is not turned into the text "5"; a value of the wrong type counts as if the
        // key were absent.
        QTest::newRow("name is a number")
            << QByteArray(R"({"manifestType":"minecraftModpack","manifestVersion":1,"minecraft":{"version":"1"},)"
                          R"("name":5})")
            << "Unnamed"
            << "Anonymous"
            << "overrides" << 0;
        QTest::newRow("author null, overrides a list")
            << QByteArray(R"({"manifestType":"minecraftModpack","manifestVersion":1,"minecraft":{"version":"1"},)"
                          R"("author":null,"overrides":[]})")
            << "Unnamed"
            << "Anonymous"
            << "overrides" << 0;
        // An empty text is still a text, so it is kept and not replaced by the default
        // "overrides".
        QTest::newRow("empty overrides stays empty")
            << QByteArray(R"({"manifestType":"minecraftModpack","manifestVersion":1,"minecraft":{"version":"1"},)"
                          R"("overrides":""})")
            << "Unnamed"
            << "Anonymous"
            << "" << 0;
        // 1.5 is neither cut to 1 nor rounded to 2 but dropped for the default 0. The same
        // fraction as a manifest version or a project id is an error in badManifestsFail.
        QTest::newRow("fractional memory") << QByteArray(R"({"manifestType":"minecraftModpack","manifestVersion":1,)"
                                                         R"("minecraft":{"version":"1","recommendedRam":1.5}})")
                                           << "Unnamed"
                                           << "Anonymous"
                                           << "overrides" << 0;
        // 1e12 lies above the largest 32-bit int, 2147483647. Cut down to its low 32 bits it would
        // be -727379968; the row expects the default 0 instead.
        QTest::newRow("memory beyond 32 bits")
            << QByteArray(R"({"manifestType":"minecraftModpack","manifestVersion":1,)"
                          R"("minecraft":{"version":"1","recommendedRam":1e12}})")
            << "Unnamed"
            << "Anonymous"
            << "overrides" << 0;
    }
    void lenientKeysFallBack()
    {
        QFETCH(QByteArray, json);
        Flame::Manifest manifest;
        // A wrong type in an optional key must not fail the read, so success is checked before the
        // values.
        QCOMPARE(readManifest(json, manifest), QString("ok"));
        QFETCH(QString, name);
        QFETCH(QString, author);
        QFETCH(QString, overrides);
        QFETCH(int, ram);
        QCOMPARE(manifest.name, name);
        QCOMPARE(manifest.author, author);
        QCOMPARE(manifest.overrides, overrides);
        QCOMPARE(manifest.minecraft.recommendedRam, ram);
    }

    void badManifestsFail_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("reason");
        // An empty reason marks the row where only the start of the text is compared, because the
        // JSON parser's own message follows it.
        QTest::newRow("not JSON") << QByteArray("{") << "";
        QTest::newRow("not an object") << QByteArray("[]") << "Document is not an object";
        // The type is compared with regard to case: a capital M is enough to refuse the manifest.
        QTest::newRow("type in other case")
            << QByteArray(R"({"manifestType":"MinecraftModpack","manifestVersion":1,"minecraft":{"version":"1"}})")
            << "Not a modpack manifest!";
        QTest::newRow("no type") << QByteArray(R"({"manifestVersion":1,"minecraft":{"version":"1"}})")
                                 << "'manifestType's parent does not contain 'manifestType'";
        QTest::newRow("version 2")
            << QByteArray(R"({"manifestType":"minecraftModpack","manifestVersion":2,"minecraft":{"version":"1"}})")
            << "Unknown manifest version (2)";
        // Cut to 1 this would pass the version check, so the fraction has to be refused before the
        // version is compared.
        QTest::newRow("fractional version")
            << QByteArray(R"({"manifestType":"minecraftModpack","manifestVersion":1.5,"minecraft":{"version":"1"}})")
            << "'manifestVersion' is not an integer";
        QTest::newRow("no minecraft") << QByteArray(R"({"manifestType":"minecraftModpack","manifestVersion":1})")
                                      << "'minecraft's parent does not contain 'minecraft'";
        QTest::newRow("game version a number")
            << QByteArray(R"({"manifestType":"minecraftModpack","manifestVersion":1,"minecraft":{"version":1}})")
            << "'version' is not a string";
        // An entry of a list has no key, so the message speaks of "Value" where the others quote a
        // name.
        QTest::newRow("loader not an object") << QByteArray(R"({"manifestType":"minecraftModpack","manifestVersion":1,)"
                                                            R"("minecraft":{"version":"1","modLoaders":["forge-1"]}})")
                                              << "Value is not an object";
        QTest::newRow("loader without id")
            << QByteArray(R"({"manifestType":"minecraftModpack","manifestVersion":1,)"
                          R"("minecraft":{"version":"1","modLoaders":[{"primary":true}]}})")
            << "'id's parent does not contain 'id'";
        // One bad entry fails the whole manifest; it is not skipped.
        QTest::newRow("file not an object")
            << QByteArray(R"({"manifestType":"minecraftModpack","manifestVersion":1,"minecraft":{"version":"1"},)"
                          R"("files":[3]})")
            << "Value is not an object";
        QTest::newRow("file without file id")
            << QByteArray(R"({"manifestType":"minecraftModpack","manifestVersion":1,"minecraft":{"version":"1"},)"
                          R"("files":[{"projectID":1}]})")
            << "'fileID's parent does not contain 'fileID'";
        QTest::newRow("fractional project id")
            << QByteArray(R"({"manifestType":"minecraftModpack","manifestVersion":1,"minecraft":{"version":"1"},)"
                          R"("files":[{"projectID":1.5,"fileID":2}]})")
            << "'projectID' is not an integer";
    }
    void badManifestsFail()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, reason);
        Flame::Manifest manifest;
        const QString result = readManifest(json, manifest);
        QVERIFY(result != "ok");
        if (reason.isEmpty())
            QVERIFY2(result.startsWith("Document: Error parsing JSON: "), qPrintable(result));
        else
            QCOMPARE(result, reason);
        // This also holds for the rows whose fault lies in a file entry, after good type, version
        // and game keys: a manifest read in part must not count as loaded.
        QVERIFY(!manifest.isLoaded);
    }

    // Files are keyed by file id, so the second entry for 7 replaces the first as a whole: project
    // 2 instead of 1, and required false instead of the default true.
    void aRepeatedFileIdKeepsTheLaterEntry()
    {
        Flame::Manifest manifest;
        QCOMPARE(readManifest(R"({"manifestType":"minecraftModpack","manifestVersion":1,"minecraft":{"version":"1"},
                                  "files":[{"projectID":1,"fileID":7},{"projectID":2,"fileID":7,"required":false}]})",
                              manifest),
                 QString("ok"));
        QCOMPARE(manifest.files.size(), 1);
        QCOMPARE(manifest.files.value(7).projectId, 2);
        QCOMPARE(manifest.files.value(7).required, false);
    }

    void readsFromTheFile()
    {
        // The folder is deleted with this object at the end of the slot, so the manifest written
        // into it needs no cleanup.
        QTemporaryDir dir;
        writeFile(dir.filePath("manifest.json"), minimalManifest);
        Flame::Manifest manifest;
        QVERIFY(Flame::readManifestFile(manifest, dir.filePath("manifest.json")).isEmpty());
        QVERIFY(manifest.isLoaded);
        // A file that cannot be found is told by an exception of the file system layer, not by the
        // return value checked above.
        QVERIFY_THROWS_EXCEPTION(FS::FileSystemException,
                                 Flame::readManifestFile(manifest, dir.filePath("missing.json")));
    }
};

// The class is declared in a source file, so moc's output for it has to be included after it;
// without that the members Q_OBJECT declares would have no definition.
QUILL_TEST(FlameManifestTest)
#include "FlameManifestTest.moc"
