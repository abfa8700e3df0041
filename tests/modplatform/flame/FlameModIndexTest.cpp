/*
 * Reads CurseForge API objects through the FlameMod readers and checks the launcher records they
 * fill: a project, one file, and a project's list of files. Table rows usually take a valid
 * fixture object and change one member, then compare the resulting fields or look for a key in the
 * error text. A slot ending in _data supplies the rows that its namesake fetches. The readers fill
 * the pack they are given in place, so several tests put values into it beforehand to show what a
 * reading keeps, replaces or leaves alone.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "CurseForgeFixtures.h"
#include "TestRegistry.h"
#include "modplatform/flame/FlameModIndex.h"
#include "util/Json.h"

using namespace ModPlatform;

namespace {
// Working on a copy lets one base object serve many rows. The key is added or its old value
// replaced as a whole, so a new "logo" has only the members given with it.
QJsonObject withMember(QJsonObject object, const QString& key, const QJsonValue& value)
{
    object.insert(key, value);
    return object;
}

// Removing a key that is not there changes nothing: a misspelt key in a table of refusals would
// leave the object valid, and the row would fail for want of an error.
QJsonObject withoutMember(QJsonObject object, const QString& key)
{
    object.remove(key);
    return object;
}

// The reader's error for the object, empty when it reads.
QString fileError(QJsonObject object)
{
    try {
        FlameMod::loadIndexedPackVersion(object);
    } catch (const Json::JsonException& e) {
        return e.cause();
    }
    // An empty text contains no key, so a row that expects a refusal fails when the object reads.
    return {};
}

// Taking the object by value lets tests pass temporaries and const rows, while the reader works on
// a modifiable object of its own.
IndexedVersion readFile(QJsonObject object)
{
    return FlameMod::loadIndexedPackVersion(object);
}

// The ids keep the order of the list, so one comparison covers both which files are there and how
// they are sorted.
QStringList fileIds(const QList<IndexedVersion>& versions)
{
    QStringList ids;
    for (const IndexedVersion& version : versions)
        ids.append(version.fileId.toString());
    return ids;
}
}  // namespace

// Qt Test runs each private slot as a test and, where a matching _data slot exists, once for each
// row. A failed check returns from the slot, so later checks are not reached for that row.
class FlameModIndexTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void project()
    {
        QJsonObject object = CurseForgeFixtures::project(238222, "jei", "Just Enough Items");
        IndexedPack pack;
        // Stands for a body read earlier. Without one the flag checked at the end would be false
        // after the same call, as bodyMarksExtraDataLoaded shows for a project without links.
        pack.extraData.body = "Earlier body";
        FlameMod::loadIndexedPack(pack, object);
        QCOMPARE(pack.projectId, QVariant(238222));
        QCOMPARE(pack.provider, ResourceProvider::FLAME);
        QCOMPARE(pack.name, QString("Just Enough Items"));
        QCOMPARE(pack.slug, QString("jei"));
        QCOMPARE(pack.websiteUrl, QString("https://www.curseforge.invalid/minecraft/mc-mods/jei"));
        QCOMPARE(pack.description, QString("About Just Enough Items"));
        QCOMPARE(pack.logoName, QString("jei.png"));
        QCOMPARE(pack.logoUrl, QString("https://media.forgecdn.invalid/thumb/jei.png"));
        QCOMPARE(pack.authors.size(), 1);
        QCOMPARE(pack.authors.first().name, QString("Author"));
        QCOMPARE(pack.extraData.issuesUrl, QString("https://issues.invalid/jei"));
        QVERIFY(pack.extraData.sourceUrl.isEmpty());
        QVERIFY(pack.extraData.wikiUrl.isEmpty());
        // The body read before counts: the project need not be fetched again.
        QVERIFY(pack.extraDataLoaded);
    }

    // Odd input that is still accepted. The unchanged project gives the logo name p.png and the
    // author "Author", so the other columns show what the changed member does.
    void projectEdges_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<QString>("logoUrl");
        QTest::addColumn<QString>("logoName");
        QTest::addColumn<QStringList>("authors");
        const QJsonObject base = CurseForgeFixtures::project(1, "p", "P");
        // A thumbnail that is present but empty counts as none, and the url member of the same
        // logo takes its place.
        QTest::newRow("empty thumbnail: the full logo")
            << withMember(base, "logo",
                          QJsonObject{{"title", "p.png"}, {"thumbnailUrl", ""}, {"url", "https://m.invalid/p.png"}})
            << "https://m.invalid/p.png"
            << "p.png" << QStringList{"Author"};
        // The name must not carry a path: each slash turns into a hyphen while the dots stay,
        // which leaves one plain name.
        QTest::newRow("logo title with separators is cleaned")
            << withMember(base, "logo",
                          QJsonObject{{"title", "../icons/p.png"}, {"thumbnailUrl", "https://m.invalid/t.png"}})
            << "https://m.invalid/t.png"
            << "..-icons-p.png" << QStringList{"Author"};
        // Two rules meet here: ".." has no separator to replace and still is no usable file name,
        // and a file: address is not one of the web. Both fields end empty, but the project is
        // read.
        QTest::newRow("logo address that is no web address")
            << withMember(base, "logo", QJsonObject{{"title", ".."}, {"thumbnailUrl", "file:///etc/passwd"}}) << ""
            << "" << QStringList{"Author"};
        // An empty array does not clear anything: the author that projectEdges puts into the pack
        // first survives.
        QTest::newRow("no authors keep the earlier ones")
            << withMember(base, "authors", QJsonArray{}) << "https://media.forgecdn.invalid/thumb/p.png"
            << "p.png" << QStringList{"Earlier"};
        QTest::newRow("two authors replace them") << withMember(base, "authors",
                                                                QJsonArray{QJsonObject{{"name", "A"}, {"url", "u"}},
                                                                           QJsonObject{{"name", "B"}, {"url", "v"}}})
                                                  << "https://media.forgecdn.invalid/thumb/p.png"
                                                  << "p.png" << QStringList{"A", "B"};
    }
    void projectEdges()
    {
        QFETCH(QJsonObject, object);
        QFETCH(QString, logoUrl);
        QFETCH(QString, logoName);
        QFETCH(QStringList, authors);
        IndexedPack pack;
        // Tells the outcomes apart: a kept list gives "Earlier", a replaced one "A", "B", and an
        // extended one would give all three.
        pack.authors = {{"Earlier", "x"}};
        FlameMod::loadIndexedPack(pack, object);
        QCOMPARE(pack.logoUrl, logoUrl);
        QCOMPARE(pack.logoName, logoName);
        QStringList names;
        for (const ModpackAuthor& author : pack.authors)
            names.append(author.name);
        QCOMPARE(names, authors);
    }

    // Each row breaks one member of a valid project, so the error has one cause, and its text must
    // name the key in the second column.
    void projectRefused_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<QString>("key");
        const QJsonObject base = CurseForgeFixtures::project(1, "p", "P");
        QTest::newRow("no id") << withoutMember(base, "id") << "id";
        // The id has to be a JSON number; the text "1" is not converted.
        QTest::newRow("text id") << withMember(base, "id", "1") << "id";
        QTest::newRow("no name") << withoutMember(base, "name") << "name";
        // A logo title with path steps is cleaned, but a slug with them refuses the whole project.
        QTest::newRow("slug that climbs") << withMember(base, "slug", "../p") << "slug";
        QTest::newRow("author without url")
            << withMember(base, "authors", QJsonArray{QJsonObject{{"name", "A"}}}) << "url";
    }
    void projectRefused()
    {
        QFETCH(QJsonObject, object);
        QFETCH(QString, key);
        IndexedPack pack;
        try {
            // QFAIL on the next line records the failure and returns, so it is reached only when
            // the reader accepts the row.
            FlameMod::loadIndexedPack(pack, object);
            QFAIL("the project was read");
        } catch (const Json::JsonException& e) {
            QVERIFY2(e.cause().contains(key), qPrintable(e.cause()));
        }
    }

    // At most one character is cut: "x//" gives "x/", not "x".
    void links_data()
    {
        QTest::addColumn<QString>("issues");
        QTest::addColumn<QString>("stored");
        QTest::newRow("one trailing slash goes") << "https://i.invalid/x/"
                                                 << "https://i.invalid/x";
        QTest::newRow("of two, one stays") << "https://i.invalid/x//"
                                           << "https://i.invalid/x/";
        QTest::newRow("none") << "https://i.invalid/x"
                              << "https://i.invalid/x";
    }
    void links()
    {
        QFETCH(QString, issues);
        QFETCH(QString, stored);
        QJsonObject object{{"links", QJsonObject{{"issuesUrl", issues}}}};
        IndexedPack pack;
        // Cleared first, so that the last check shows that finding a link does not set the flag.
        pack.extraDataLoaded = false;
        FlameMod::loadURLs(pack, object);
        QCOMPARE(pack.extraData.issuesUrl, stored);
        // Without a body the extra data still have to be fetched.
        QVERIFY(!pack.extraDataLoaded);
    }

    // A project without any link is not fetched again at each selection once its body was read.
    void bodyMarksExtraDataLoaded()
    {
        // With the links gone, the body is what turns the flag: false after the first reading,
        // true after loadBody, still true after the second reading.
        QJsonObject object = withoutMember(CurseForgeFixtures::project(5, "bare", "Bare"), "links");
        IndexedPack pack;
        FlameMod::loadIndexedPack(pack, object);
        QVERIFY(!pack.extraDataLoaded);
        FlameMod::loadBody(pack, "<p>About</p>");
        QCOMPARE(pack.extraData.body, QString("<p>About</p>"));
        QVERIFY(pack.extraDataLoaded);
        // Read again (a new search page), the body already there keeps it loaded.
        FlameMod::loadIndexedPack(pack, object);
        QVERIFY(pack.extraDataLoaded);
    }

    void file()
    {
        QJsonObject object = CurseForgeFixtures::file(4711, 238222, "2024-01-10T10:00:00Z", {"1.20.1", "Forge"});
        // Relation 3 is REQUIRED and 1 is EMBEDDED. The values 0 and 9 have no known meaning and
        // become UNKNOWN; their entries stay in the list, hence four dependencies below.
        object.insert(
            "dependencies",
            QJsonArray{QJsonObject{{"modId", 1}, {"relationType", 3}}, QJsonObject{{"modId", 2}, {"relationType", 0}},
                       QJsonObject{{"modId", 3}, {"relationType", 9}}, QJsonObject{{"modId", 4}, {"relationType", 1}}});
        const IndexedVersion file = readFile(object);
        QCOMPARE(file.projectId, QVariant(238222));
        QCOMPARE(file.fileId, QVariant(4711));
        QCOMPARE(file.date, QString("2024-01-10T10:00:00Z"));
        QCOMPARE(file.displayName, QString("File 4711"));
        QCOMPARE(file.fileName, QString("file-4711.jar"));
        QCOMPARE(file.downloadUrl, QString("https://edge.forgecdn.invalid/files/4711/file-4711.jar"));
        QCOMPARE(file.releaseType, IndexedVersionType(IndexedVersionType::Release));
        QCOMPARE(file.hashAlgorithm, QString("sha1"));
        QCOMPARE(file.hash, QString("0123456789abcdef0123456789abcdef01234567"));
        QVERIFY(file.versionNumber.isEmpty());
        QCOMPARE(file.dependencies.size(), 4);
        QCOMPARE(file.dependencies.at(0).projectId, QVariant(1));
        QCOMPARE(file.dependencies.at(0).type, DependencyType::REQUIRED);
        QCOMPARE(file.dependencies.at(1).type, DependencyType::UNKNOWN);
        QCOMPARE(file.dependencies.at(2).type, DependencyType::UNKNOWN);
        QCOMPARE(file.dependencies.at(3).type, DependencyType::EMBEDDED);
        // The entry names a project but no file of it, so the version id stays empty.
        QVERIFY(file.dependencies.at(0).versionId.isEmpty());
    }

    // One flat array carries game versions, loaders and sides together, and the reader has to sort
    // them out. The loaders column holds combined flags as an int; 0 means that none was
    // recognised.
    void tags_data()
    {
        QTest::addColumn<QJsonArray>("tags");
        QTest::addColumn<QStringList>("gameVersions");
        QTest::addColumn<int>("loaders");
        QTest::addColumn<Side>("side");
        // Client and Server together give Both. "Snapshot" belongs to none of the three groups and
        // leaves no trace.
        QTest::newRow("versions, two loaders, both sides")
            << QJsonArray{"1.20.1", "Forge", "NeoForge", "Client", "Server", "Snapshot"} << QStringList{"1.20.1"}
            << int(Forge | NeoForge) << Side::Both;
        QTest::newRow("order kept, no side") << QJsonArray{"Fabric", "1.19.2", "1.19.3", "Quilt"}
                                             << QStringList{"1.19.2", "1.19.3"} << int(Fabric | Quilt) << Side::NoSide;
        QTest::newRow("client only") << QJsonArray{"Client", "1.20.1"} << QStringList{"1.20.1"} << 0 << Side::Client;
        // The side depends on which names occur, not on how many: a second Server does not make it
        // Both.
        QTest::newRow("server twice") << QJsonArray{"Server", "Server"} << QStringList{} << 0 << Side::Server;
        // 42 is skipped for not being text and "Rift" for not being known here, while "cauldron"
        // counts although it is in lower case.
        QTest::newRow("not a text, an unknown loader") << QJsonArray{42, "Rift", "LiteLoader", "cauldron"}
                                                       << QStringList{} << int(LiteLoader | Cauldron) << Side::NoSide;
    }
    void tags()
    {
        QFETCH(QJsonArray, tags);
        QFETCH(QStringList, gameVersions);
        QFETCH(int, loaders);
        QFETCH(Side, side);
        const IndexedVersion file = readFile(CurseForgeFixtures::file(1, 2, "2024", tags));
        QCOMPARE(file.gameVersions, gameVersions);
        QCOMPARE(int(file.loaders.toInt()), loaders);
        QCOMPARE(file.side, side);
    }

    // Each row lists all four results, so a change to one member that spills into another field
    // shows up. Release types are compared as numbers: 1 is a release, 3 an alpha, 0 unknown.
    void fileMembers_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("downloadUrl");
        QTest::addColumn<QString>("hashAlgorithm");
        QTest::addColumn<int>("releaseType");
        const QJsonObject base = CurseForgeFixtures::file(1, 2, "2024");
        const QString url = base.value("downloadUrl").toString();
        // Two slashes become two hyphens and the dots stay, so the result no longer names another
        // folder.
        QTest::newRow("name that climbs becomes one name")
            << withMember(base, "fileName", "../../evil.jar") << "..-..-evil.jar" << url << "sha1" << 1;
        QTest::newRow("colon and question mark")
            << withMember(base, "fileName", "a:b?.jar") << "a-b-.jar" << url << "sha1" << 1;
        // Nothing in ".." can be replaced, so the name is emptied and the file is still read. A
        // missing fileName, in contrast, refuses the file.
        QTest::newRow("name that stays no name") << withMember(base, "fileName", "..") << "" << url << "sha1" << 1;
        // Null, missing and non-web addresses all end as an empty downloadUrl without refusing the
        // file, so code that downloads has to expect an empty address.
        QTest::newRow("download address null") << withMember(base, "downloadUrl", QJsonValue::Null) << "file-1.jar"
                                               << ""
                                               << "sha1" << 1;
        QTest::newRow("download address missing") << withoutMember(base, "downloadUrl") << "file-1.jar"
                                                  << ""
                                                  << "sha1" << 1;
        QTest::newRow("download address not http(s)")
            << withMember(base, "downloadUrl", "file:///etc/passwd") << "file-1.jar"
            << ""
            << "sha1" << 1;
        // Algorithm 1 is sha1 and 2 is md5. sha1 wins over the order of the reply, so the second
        // entry is taken here.
        QTest::newRow("md5 first, sha1 after it") << withMember(base, "hashes",
                                                                QJsonArray{QJsonObject{{"value", "m"}, {"algo", 2}},
                                                                           QJsonObject{{"value", "s"}, {"algo", 1}}})
                                                  << "file-1.jar" << url << "sha1" << 1;
        QTest::newRow("md5 alone") << withMember(base, "hashes", QJsonArray{QJsonObject{{"value", "m"}, {"algo", 2}}})
                                   << "file-1.jar" << url << "md5" << 1;
        // Entries of an unknown kind or without one are passed over on both sides of the md5;
        // neither ends the search.
        QTest::newRow("unknown kinds around md5")
            << withMember(base, "hashes",
                          QJsonArray{QJsonObject{{"value", "x"}, {"algo", 7}}, QJsonObject{{"value", "m"}, {"algo", 2}},
                                     QJsonObject{{"value", "y"}}})
            << "file-1.jar" << url << "md5" << 1;
        // A value of unstated kind must not be taken for sha1: algorithm and hash both stay empty.
        QTest::newRow("without a kind is no digest")
            << withMember(base, "hashes", QJsonArray{QJsonObject{{"value", "s"}}}) << "file-1.jar" << url << "" << 1;
        QTest::newRow("only an unknown kind")
            << withMember(base, "hashes", QJsonArray{QJsonObject{{"value", "s"}, {"algo", 3}}}) << "file-1.jar" << url
            << "" << 1;
        QTest::newRow("no hashes") << withoutMember(base, "hashes") << "file-1.jar" << url << "" << 1;
        QTest::newRow("alpha") << withMember(base, "releaseType", 3) << "file-1.jar" << url << "sha1" << 3;
        QTest::newRow("release type 4 is unknown")
            << withMember(base, "releaseType", 4) << "file-1.jar" << url << "sha1" << 0;
    }
    void fileMembers()
    {
        QFETCH(QJsonObject, object);
        QFETCH(QString, fileName);
        QFETCH(QString, downloadUrl);
        QFETCH(QString, hashAlgorithm);
        QFETCH(int, releaseType);
        const IndexedVersion file = readFile(object);
        QCOMPARE(file.fileName, fileName);
        QCOMPARE(file.downloadUrl, downloadUrl);
        QCOMPARE(file.hashAlgorithm, hashAlgorithm);
        QCOMPARE(file.hash.isEmpty(), hashAlgorithm.isEmpty());
        // The value is the chosen kind's own, never another entry's.
        if (object.value("hashes").toArray().size() > 1)
            QCOMPARE(file.hash, QString(hashAlgorithm == "sha1" ? "s" : "m"));
        QCOMPARE(int(file.releaseType.type()), releaseType);
        QCOMPARE(file.fileId, QVariant(1));
    }

    void fileRefused_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<QString>("key");
        // A valid file, so that each row fails for the member it changes.
        const QJsonObject base = CurseForgeFixtures::file(1, 2, "2024");
        // The tags are read first: without them no other member is looked at.
        QTest::newRow("no tags, no id") << withoutMember(withoutMember(base, "gameVersions"), "id") << "gameVersions";
        QTest::newRow("tags not an array") << withMember(base, "gameVersions", "1.20.1") << "gameVersions";
        QTest::newRow("no file date") << withoutMember(base, "fileDate") << "fileDate";
        QTest::newRow("no file name") << withoutMember(base, "fileName") << "fileName";
        // One hash without its value, like one dependency without its relation below, refuses the
        // whole file and not just the entry.
        QTest::newRow("hash without value")
            << withMember(base, "hashes", QJsonArray{QJsonObject{{"algo", 1}}}) << "value";
        QTest::newRow("dependency without relation")
            << withMember(base, "dependencies", QJsonArray{QJsonObject{{"modId", 1}}}) << "relationType";
    }
    void fileRefused()
    {
        QFETCH(QJsonObject, object);
        QFETCH(QString, key);
        const QString error = fileError(object);
        QVERIFY2(error.contains(key), qPrintable(error));
    }

    void fileList()
    {
        IndexedPack pack;
        pack.projectId = 9;
        // The files go in by rising date and must come out by falling date, newest first.
        QJsonArray files{CurseForgeFixtures::file(1, 9, "2024-01-01"), CurseForgeFixtures::file(2, 9, "2024-01-02"),
                         CurseForgeFixtures::file(3, 9, "2024-01-03")};
        FlameMod::loadIndexedPackVersions(pack, files);
        QVERIFY(pack.versionsLoaded);
        QCOMPARE(fileIds(pack.versions), (QStringList{"3", "2", "1"}));
    }

    void fileListWithBrokenFileKeepsTheOld()
    {
        IndexedPack pack;
        pack.projectId = 9;
        IndexedVersion old;
        old.fileId = 100;
        // Stands for a list read earlier. The first new file is readable and the second is not, so
        // storing files as they are read would already have changed this list when the exception
        // comes.
        pack.versions = {old};
        QJsonArray files{CurseForgeFixtures::file(1, 9, "2024-01-01"),
                         withoutMember(CurseForgeFixtures::file(2, 9, "2024-01-02"), "fileDate")};
        QVERIFY_THROWS_EXCEPTION(Json::JsonException, FlameMod::loadIndexedPackVersions(pack, files));
        QCOMPARE(fileIds(pack.versions), QStringList{"100"});
        QVERIFY(!pack.versionsLoaded);
    }
};

// The .moc file has to be included after the class: Q_OBJECT in a source file needs its generated
// code compiled in the same unit.
QUILL_TEST(FlameModIndexTest)
#include "FlameModIndexTest.moc"
