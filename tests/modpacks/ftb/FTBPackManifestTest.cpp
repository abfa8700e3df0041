/*
 * Checks how FTB pack and version JSON is read into records, without network or disk. The object
 * helpers return JSON that loads as it stands, and the failure tests change one part of it, so an
 * error can be traced to that part. The loaders report bad input by throwing Json::JsonException;
 * ftbReadError() turns that into text, in which the tests look for the name of the offending key.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "TestRegistry.h"
#include "modpacks/ftb/FTBPackManifest.h"
#include "util/Json.h"

namespace {
QJsonObject ftbSpecs()
{
    return QJsonObject{{"id", 1}, {"minimum", 4096}, {"recommended", 6144}};
}

// The two versions have the ids 11 and 12, so a test can tell whether the list kept its order. The
// default name mixes capitals, spaces, a digit and punctuation for the logo name.
QJsonObject ftbPackObject(const QString& name = "Sky Odyssey 2!")
{
    return QJsonObject{
        {"id", 5},
        {"name", name},
        {"synopsis", "Short"},
        {"description", "Long"},
        {"type", "modpack"},
        {"featured", true},
        {"installs", 10},
        {"plays", 20},
        {"updated", 1700000000},
        {"art", QJsonArray{QJsonObject{{"id", 1},
                                       {"url", "https://img.example/a.png"},
                                       {"type", "square"},
                                       {"width", 64},
                                       {"height", 64},
                                       {"compressed", false},
                                       {"sha1", ""},
                                       {"updated", 2}}}},
        {"authors",
         QJsonArray{QJsonObject{
             {"id", 3}, {"name", "Team"}, {"type", "team"}, {"website", "https://t.example"}, {"updated", 4}}}},
        {"versions",
         QJsonArray{
             QJsonObject{{"id", 11}, {"name", "1.0"}, {"type", "release"}, {"updated", 5}, {"specs", ftbSpecs()}},
             QJsonObject{{"id", 12}, {"name", "1.1"}, {"type", "beta"}, {"updated", 6}, {"specs", ftbSpecs()}}}},
        {"tags", QJsonArray{QJsonObject{{"id", 7}, {"name", "Tech"}}}},
    };
}

// Has neither "url" nor "curseforge": both may be absent, and the tests rely on the values that
// the loader then falls back to. The "sha1" is empty but present, which is enough to load.
QJsonObject ftbFileObject()
{
    return QJsonObject{{"id", 1},           {"type", "mod"}, {"path", "./mods/"},   {"name", "a.jar"},
                       {"version", "1"},    {"sha1", ""},    {"clientonly", false}, {"serveronly", false},
                       {"optional", false}, {"updated", 9}};
}

// Braces around one element make an array of one, so {entry} is a version with a single file, and
// {QJsonValue(1)} puts a number where a file object belongs.
QJsonObject ftbVersionObject(const QJsonArray& files = {ftbFileObject()})
{
    return QJsonObject{
        {"id", 12},
        {"parent", 5},
        {"name", "1.2"},
        {"type", "release"},
        {"installs", 1},
        {"plays", 2},
        {"updated", 3},
        {"specs", ftbSpecs()},
        {"targets", QJsonArray{QJsonObject{
                        {"id", 1}, {"type", "game"}, {"name", "minecraft"}, {"version", "1.20.1"}, {"updated", 1}}}},
        {"files", files},
    };
}

// The reader's message, or empty when it read the object.
template <typename Record, typename Reader>
QString ftbReadError(QJsonObject object, Reader reader)
{
    // The record ends with this function, so whatever a failed read left half filled in it is not
    // looked at.
    Record record;
    try {
        // `object` was taken by value, so the reader gets a modifiable copy and the caller's JSON
        // stays as it was.
        reader(record, object);
    } catch (const Json::JsonException& e) {
        return e.cause();
    }
    // Empty text stands for success. A read that should have failed but did not is still caught,
    // as the callers look for a key's name that empty text cannot contain.
    return {};
}
}  // namespace

// The FTB API's pack objects and version manifests read into records: what is required, what defaults, and
// the logo name made from the pack's name.
class FTBPackManifestTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void packReadsEveryList()
    {
        QJsonObject object = ftbPackObject();
        FTB::Modpack pack;
        FTB::loadModpack(pack, object);
        QCOMPARE(pack.id, 5);
        QCOMPARE(pack.logoName, QString("skyodyssey2.png"));
        // The JSON has no such key; a freshly read pack starts at zero here, as does the `size` of
        // its picture below.
        QCOMPARE(pack.refreshed, qint64(0));
        QCOMPARE(pack.updated, qint64(1700000000));
        QCOMPARE(pack.art.size(), 1);
        QCOMPARE(pack.art.first().size, 0);
        QCOMPARE(pack.art.first().type, QString("square"));
        QCOMPARE(pack.authors.first().website, QString("https://t.example"));
        QCOMPARE(pack.versions.size(), 2);
        QCOMPARE(pack.versions.at(1).id, 12);
        QCOMPARE(pack.versions.at(1).specs.recommended, 6144);
        QCOMPARE(pack.tags.first().name, QString("Tech"));
        // The list model hands packs out through QVariant under Qt::UserRole, so the record has to
        // survive the trip into a variant and back.
        QVariant carried = QVariant::fromValue(pack);
        QCOMPARE(carried.value<FTB::Modpack>().name, QString("Sky Odyssey 2!"));
    }

    void logoNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("logo");
        // Letters become lower case, the two spaces and the exclamation mark go, the digit stays,
        // and ".png" is added.
        QTest::newRow("spaces, punctuation, capitals") << "Sky Odyssey 2!"
                                                       << "skyodyssey2.png";
        // The accented capital is dropped, not turned into an "e": "Élan" becomes "lan".
        QTest::newRow("non-ASCII letters go") << "Élan Vital"
                                              << "lanvital.png";
        // A name without usable characters is no error. It leaves the bare suffix, so packs with
        // such names share one logo name.
        QTest::newRow("nothing left") << "!!! ???"
                                      << ".png";
    }
    void logoNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, logo);
        QCOMPARE(FTB::logoNameOf(name), logo);
    }

    // Undefined as the value stands for a missing key; other values replace the one in the valid
    // pack.
    void brokenPacksNameTheirKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("named");
        QTest::newRow("no synopsis") << "synopsis" << QJsonValue(QJsonValue::Undefined) << "synopsis";
        // A JSON number, but not a whole one: it is refused instead of being cut to 1.
        QTest::newRow("fractional time stamp") << "updated" << QJsonValue(1.5) << "updated";
        // The list itself is an array and only its element has the wrong type; the message names
        // the key of the list.
        QTest::newRow("a version that is a string") << "versions" << QJsonValue(QJsonArray{"1.0"}) << "versions";
        // Text is not converted to a boolean, whatever it says.
        QTest::newRow("featured as text") << "featured" << QJsonValue("yes") << "featured";
    }
    void brokenPacksNameTheirKey()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, named);
        QJsonObject object = ftbPackObject();
        if (value.isUndefined())
            object.remove(key);
        else
            object[key] = value;
        const QString error = ftbReadError<FTB::Modpack>(object, FTB::loadModpack);
        QVERIFY2(error.contains(named), qPrintable(error));
    }

    // These ids are optional, and no form of them makes the read fail. Each falls back to 0 by
    // itself: with the project alone, 3 is kept and the file id is 0.
    void versionFilesReadCurseForgeIds_data()
    {
        QTest::addColumn<QJsonValue>("curseforge");
        QTest::addColumn<int>("project");
        QTest::addColumn<int>("file");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 0 << 0;
        QTest::newRow("both") << QJsonValue(QJsonObject{{"project", 3}, {"file", 4}}) << 3 << 4;
        QTest::newRow("only the project") << QJsonValue(QJsonObject{{"project", 3}}) << 3 << 0;
        QTest::newRow("not an object") << QJsonValue("3:4") << 0 << 0;
        // Numbers given as text are not converted, so both ids count as missing.
        QTest::newRow("ids as text") << QJsonValue(QJsonObject{{"project", "3"}, {"file", "4"}}) << 0 << 0;
    }
    void versionFilesReadCurseForgeIds()
    {
        QFETCH(QJsonValue, curseforge);
        QFETCH(int, project);
        QFETCH(int, file);
        // Each row starts from a valid file entry, and the "curseforge" value is the one thing
        // added to it.
        QJsonObject entry = ftbFileObject();
        if (!curseforge.isUndefined())
            entry["curseforge"] = curseforge;
        QJsonObject object = ftbVersionObject({entry});
        FTB::Version version;
        FTB::loadVersion(version, object);
        QCOMPARE(version.files.size(), 1);
        QCOMPARE(version.files.first().curseforgeProjectId, project);
        QCOMPARE(version.files.first().curseforgeFileId, file);
        // The entry has no "url", which reads as empty text and not as an error.
        QCOMPARE(version.files.first().url, QString());
        QCOMPARE(version.targets.first().name, QString("minecraft"));
        QCOMPARE(version.parent, 5);
    }

    void brokenVersionsFail_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<QString>("named");
        // An empty "sha1" loads in the other tests, so it is the missing key that fails here.
        QJsonObject noSha1 = ftbFileObject();
        noSha1.remove("sha1");
        QTest::newRow("a file without sha1") << ftbVersionObject({noSha1}) << "sha1";
        // With no object to look into, the message can name only the list that holds the bad
        // element.
        QTest::newRow("a file that is no object") << ftbVersionObject({QJsonValue(1)}) << "files";
        QJsonObject noSpecs = ftbVersionObject();
        noSpecs.remove("specs");
        QTest::newRow("no specs") << noSpecs << "specs";
    }
    void brokenVersionsFail()
    {
        QFETCH(QJsonObject, object);
        QFETCH(QString, named);
        // The reader goes in as a plain function; the record type has to be spelled out, since it
        // appears in no argument.
        const QString error = ftbReadError<FTB::Version>(object, FTB::loadVersion);
        QVERIFY2(error.contains(named), qPrintable(error));
    }
};

QUILL_TEST(FTBPackManifestTest)
#include "FTBPackManifestTest.moc"
