/*
 * Feeds hand-built JSON objects to three Modrinth readers, loadIndexedPack, loadExtraPackData and
 * loadIndexedPackVersion, and compares the records that come out. Methods ending in _data supply
 * the rows for the slot with the same stem, which Qt Test runs once per row and which fetches its
 * columns by name. The two pack readers write into a record the caller passes in, so several of
 * their tests preset fields to show what is overwritten, kept or left half done after a throw. The
 * version reader returns a new record, and its tests mostly start from a complete fixture object
 * and replace or remove members. The slots share no state, so their order does not matter.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "LogCapture.h"
#include "ModrinthFixtures.h"
#include "TestRegistry.h"
#include "base/BuildConfig.h"
#include "modplatform/modrinth/ModrinthPackIndex.h"
#include "util/Json.h"

using namespace ModPlatform;

namespace {
// Malformed text gives a null document and therefore an empty object, so a typo in a row's JSON
// shows up as a missing key and not as a parse error.
QJsonObject parsed(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// The reader's error for the object, empty when it reads.
QString versionError(QJsonObject object)
{
    // The record is dropped because only the error matters here. Other exception types are not
    // caught and would reach the test runner.
    try {
        Modrinth::loadIndexedPackVersion(object);
    } catch (const Json::JsonException& e) {
        return e.cause();
    }
    return {};
}

// The object is taken by value, so a base shared by several rows stays whole. An existing key is
// replaced, and a default QJsonValue stores a JSON null; it does not remove the key.
QJsonObject withMember(QJsonObject object, const QString& key, const QJsonValue& value)
{
    object.insert(key, value);
    return object;
}

// Removing an absent key does nothing, so a misspelt key would leave the object complete and the
// row without its point.
QJsonObject withoutMember(QJsonObject object, const QString& key)
{
    object.remove(key);
    return object;
}
}  // namespace

class ModrinthPackIndexTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void project()
    {
        QJsonObject object{
            {"project_id", "hit1"},
            {"id", "other"},
            {"title", "My Mod"},
            {"slug", "my-mod"},
            {"description", "Short"},
            {"icon_url", "https://cdn.modrinth.invalid/icon.webp?v=1"},
            {"author", "alice"},
            {"client_side", "required"},
            {"server_side", "unsupported"},
        };
        IndexedPack pack;
        Modrinth::loadIndexedPack(pack, object);
        // Both "project_id" and "id" are present, and the first one is taken.
        QCOMPARE(pack.projectId, QVariant(QString("hit1")));
        QCOMPARE(pack.provider, ResourceProvider::MODRINTH);
        QCOMPARE(pack.name, QString("My Mod"));
        QCOMPARE(pack.slug, QString("my-mod"));
        QCOMPARE(pack.websiteUrl, BuildConfig.modrinthSiteUrl + "/mod/my-mod");
        QCOMPARE(pack.description, QString("Short"));
        QCOMPARE(pack.logoUrl, QString("https://cdn.modrinth.invalid/icon.webp?v=1"));
        // The suffix comes from the path of the icon address, so "icon.webp?v=1" adds ".webp" to
        // the slug and the query is left out, while logoUrl keeps it.
        QCOMPARE(pack.logoName, QString("my-mod.webp"));
        QCOMPARE(pack.authors.size(), 1);
        QCOMPARE(pack.authors.first().name, QString("alice"));
        QCOMPARE(pack.authors.first().url, BuildConfig.modrinthSiteUrl + "/user/alice");
        QCOMPARE(pack.side, Side::Client);
        // A new pack has this flag set, as projectErrors sees after a throw, so false here means
        // that loadIndexedPack itself cleared it.
        QVERIFY(!pack.extraDataLoaded);
    }

    // A "project_id" that is missing, empty or not a string makes the reader fall back to "id".
    // The number 5 is not turned into "5".
    void projectIds_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("id");
        QTest::newRow("project_id wins") << QByteArray(R"({"project_id":"a","id":"b","title":"t"})") << "a";
        QTest::newRow("empty project_id") << QByteArray(R"({"project_id":"","id":"b","title":"t"})") << "b";
        QTest::newRow("numeric project_id") << QByteArray(R"({"project_id":5,"id":"b","title":"t"})") << "b";
        QTest::newRow("id only") << QByteArray(R"({"id":"b","title":"t"})") << "b";
    }
    void projectIds()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, id);
        QJsonObject object = parsed(json);
        IndexedPack pack;
        Modrinth::loadIndexedPack(pack, object);
        QCOMPARE(pack.projectId.toString(), id);
    }

    // What an error leaves: the steps before it stay written.
    void projectErrors_data()
    {
        // The error column holds the start of the message; the id and slug columns hold what the
        // pack contains after the throw. The id is written first, then the title is checked, then
        // the slug, so only the rows that fail on the id leave the id empty.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("slug");
        // The message names 'id' and not 'project_id', because the fallback key is the last one
        // tried.
        QTest::newRow("no id") << QByteArray(R"({"title":"t","slug":"s"})") << "'id's parent does not contain 'id'"
                               << ""
                               << "old";
        QTest::newRow("empty id") << QByteArray(R"({"project_id":"","id":"","title":"t"})") << "'id' is empty"
                                  << ""
                                  << "old";
        // The id is already stored when the title is refused, so a caller that catches the error
        // holds a partly filled pack.
        QTest::newRow("numeric title") << QByteArray(R"({"id":"p","title":5,"slug":"s"})") << "'title' is not a string"
                                       << "p"
                                       << "old";
        // The slug becomes the first part of logoName, and one with path parts in it is refused,
        // not rewritten. File names of versions are treated differently: fileChoice shows their
        // separators replaced by hyphens.
        QTest::newRow("slug that climbs") << QByteArray(R"({"id":"p","title":"t","slug":"../x"})") << "'slug'"
                                          << "p"
                                          << "old";
        // JSON decodes the two backslashes in the raw string to one, so the reader sees a\b.
        QTest::newRow("slug with a separator") << QByteArray(R"({"id":"p","title":"t","slug":"a\\b"})") << "'slug'"
                                               << "p"
                                               << "old";
        QTest::newRow("slug dot") << QByteArray(R"({"id":"p","title":"t","slug":"."})") << "'slug'"
                                  << "p"
                                  << "old";
    }
    void projectErrors()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        QFETCH(QString, id);
        QFETCH(QString, slug);
        QJsonObject object = parsed(json);
        IndexedPack pack;
        // These presets tell a field that was never reached from one that was written as empty.
        pack.slug = "old";
        pack.description = "kept";
        try {
            Modrinth::loadIndexedPack(pack, object);
            QFAIL("the reader accepted the project");
        } catch (const Json::JsonException& e) {
            // Only the start is compared, since the slug rows give no more than the key name that
            // opens the message.
            QVERIFY2(e.cause().startsWith(error), qPrintable(e.cause()));
        }
        QCOMPARE(pack.projectId.toString(), id);
        QCOMPARE(pack.slug, slug);
        QCOMPARE(pack.description, QString("kept"));
        // Still true because the throw comes before the step that clears the flag.
        QVERIFY(pack.extraDataLoaded);
    }

    // The name is the slug, a dot and the suffix, as soon as there is a slug or an accepted
    // address. With a slug alone the dot remains ("my-mod."), with an icon alone the name is
    // ".png", and with neither it is empty.
    void logoNames_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QJsonValue>("icon");
        QTest::addColumn<QString>("logoUrl");
        QTest::addColumn<QString>("logoName");
        const QString png = "https://cdn.modrinth.invalid/a/icon.png";
        QTest::newRow("png") << "my-mod" << QJsonValue(png) << png << "my-mod.png";
        QTest::newRow("last suffix only")
            << "my-mod" << QJsonValue("https://x.invalid/pack.tar.gz") << "https://x.invalid/pack.tar.gz"
            << "my-mod.gz";
        QTest::newRow("no dot") << "my-mod" << QJsonValue("https://x.invalid/icon") << "https://x.invalid/icon"
                                << "my-mod.";
        QTest::newRow("ends with a slash")
            << "my-mod" << QJsonValue("https://x.invalid/dir/") << "https://x.invalid/dir/"
            << "my-mod.";
        QTest::newRow("no icon") << "my-mod" << QJsonValue() << ""
                                 << "my-mod.";
        QTest::newRow("no slug") << "" << QJsonValue(png) << png << ".png";
        QTest::newRow("neither: no name") << "" << QJsonValue() << ""
                                          << "";
        // An address with the file scheme is dropped, so logoUrl is empty and the name is built as
        // if there were no icon.
        QTest::newRow("not a web address") << "my-mod" << QJsonValue("file:///etc/icon.png") << ""
                                           << "my-mod.";
        // "%5C" decodes to a backslash, which would put a separator into the name. The suffix is
        // left out, but the address itself is kept as sent.
        QTest::newRow("suffix that is not plain")
            << "my-mod" << QJsonValue("https://x.invalid/i.p%5Cng") << "https://x.invalid/i.p%5Cng"
            << "my-mod.";
    }
    void logoNames()
    {
        QFETCH(QString, slug);
        QFETCH(QJsonValue, icon);
        QFETCH(QString, logoUrl);
        QFETCH(QString, logoName);
        QJsonObject object{{"id", "p"}, {"title", "t"}, {"slug", slug}};
        // A null icon in a row stands for leaving the key out, so the "no icon" rows test a
        // missing "icon_url" and not a null one.
        if (!icon.isUndefined() && !icon.isNull())
            object.insert("icon_url", icon);
        IndexedPack pack;
        Modrinth::loadIndexedPack(pack, object);
        QCOMPARE(pack.logoUrl, logoUrl);
        QCOMPARE(pack.logoName, logoName);
        // The web address is built from the slug, so it is empty exactly when the slug is.
        QCOMPARE(pack.websiteUrl.isEmpty(), slug.isEmpty());
    }

    // A missing "author" keeps the authors the pack already has, while a null one counts as
    // present and replaces both of them with a single author without a name.
    void authors()
    {
        IndexedPack pack;
        pack.authors = {{"earlier", "u"}, {"second", "v"}};
        QJsonObject without{{"id", "p"}, {"title", "t"}};
        Modrinth::loadIndexedPack(pack, without);
        QCOMPARE(pack.authors.size(), 2);
        QJsonObject nullAuthor{{"id", "p"}, {"title", "t"}, {"author", QJsonValue()}};
        Modrinth::loadIndexedPack(pack, nullAuthor);
        QCOMPARE(pack.authors.size(), 1);
        QCOMPARE(pack.authors.first().name, QString());
        // With an empty name the link ends right after "/user/".
        QCOMPARE(pack.authors.first().url, BuildConfig.modrinthSiteUrl + "/user/");
    }

    // "required" and "optional" both count as support, and the match is case-sensitive. If neither
    // end is supported, the side the pack had before is kept and not reset to NoSide, which is why
    // the rows carry a "before" value.
    void sides_data()
    {
        QTest::addColumn<QJsonValue>("client");
        QTest::addColumn<QJsonValue>("server");
        QTest::addColumn<Side>("before");
        QTest::addColumn<Side>("side");
        QTest::newRow("required, unsupported")
            << QJsonValue("required") << QJsonValue("unsupported") << Side::NoSide << Side::Client;
        QTest::newRow("optional, optional")
            << QJsonValue("optional") << QJsonValue("optional") << Side::NoSide << Side::Both;
        QTest::newRow("unsupported, required")
            << QJsonValue("unsupported") << QJsonValue("required") << Side::NoSide << Side::Server;
        QTest::newRow("neither keeps the side")
            << QJsonValue("unsupported") << QJsonValue("unknown") << Side::Client << Side::Client;
        QTest::newRow("capital R is no side")
            << QJsonValue("Required") << QJsonValue("unsupported") << Side::Both << Side::Both;
        QTest::newRow("missing keys") << QJsonValue() << QJsonValue() << Side::NoSide << Side::NoSide;
    }
    void sides()
    {
        QFETCH(QJsonValue, client);
        QFETCH(QJsonValue, server);
        QFETCH(Side, before);
        QFETCH(Side, side);
        IndexedPack pack;
        pack.side = before;
        QJsonObject object{{"id", "p"}, {"title", "t"}};
        // As in logoNames, a null in the row means that the key is not inserted at all.
        if (!client.isNull())
            object.insert("client_side", client);
        if (!server.isNull())
            object.insert("server_side", server);
        Modrinth::loadIndexedPack(pack, object);
        QCOMPARE(pack.side, side);
    }

    void extraData()
    {
        QJsonObject object{
            {"issues_url", "https://x.invalid/issues/"},
            {"source_url", "https://x.invalid/src//"},
            {"wiki_url", "https://x.invalid/wiki"},
            {"discord_url", 5},
            {"status", "approved"},
            {"body", "a<br>b<br>c<BR>d<br/>e<br>"},
            {"donation_urls",
             QJsonArray{QJsonObject{{"id", "ko-fi"}, {"platform", "Ko-fi"}, {"url", "https://ko-fi.invalid/x"}},
                        QJsonObject{{"id", "p"}}}},
        };
        IndexedPack pack;
        pack.extraDataLoaded = false;
        // Donations are appended and not replaced, so this entry stays at index 0 and the two from
        // the JSON follow it, giving three.
        pack.extraData.donations = {{"old", "Old", "https://old.invalid"}};
        Modrinth::loadExtraPackData(pack, object);
        const ExtraPackData& extra = pack.extraData;
        // One trailing slash is removed and no more: "issues/" loses its slash, while "src//"
        // becomes "src/".
        QCOMPARE(extra.issuesUrl, QString("https://x.invalid/issues"));
        QCOMPARE(extra.sourceUrl, QString("https://x.invalid/src/"));
        QCOMPARE(extra.wikiUrl, QString("https://x.invalid/wiki"));
        // A number in place of a link reads as an empty string and raises no error.
        QCOMPARE(extra.discordUrl, QString());
        QCOMPARE(extra.status, QString("approved"));
        // Only the exact text "<br>" is taken out; "<BR>" and "<br/>" stay in the body.
        QCOMPARE(extra.body, QString("abc<BR>d<br/>e"));
        QCOMPARE(extra.donations.size(), 3);
        QCOMPARE(extra.donations.at(0).id, QString("old"));
        QCOMPARE(extra.donations.at(1).platform, QString("Ko-fi"));
        // The second donation has only an id, and its missing members read as empty strings.
        QCOMPARE(extra.donations.at(2).url, QString());
        QVERIFY(pack.extraDataLoaded);
    }

    // Shows the order of the steps: links first, then donations one by one, then status, and the
    // loaded flag at the end. An error part way leaves the earlier steps in place.
    void extraDataStopsAtABadDonation()
    {
        QJsonObject object{
            {"issues_url", "https://x.invalid/i"},
            {"status", "new"},
            {"body", "new"},
            {"donation_urls", QJsonArray{QJsonObject{{"id", "first"}}, "second"}},
        };
        IndexedPack pack;
        pack.extraDataLoaded = false;
        pack.extraData.status = "old";
        try {
            Modrinth::loadExtraPackData(pack, object);
            QFAIL("the reader accepted a donation that is not an object");
        } catch (const Json::JsonException& e) {
            QCOMPARE(e.cause(), QString("Value is not an object"));
        }
        QCOMPARE(pack.extraData.issuesUrl, QString("https://x.invalid/i"));
        // The first donation was appended before the string "second" was refused. Since donations
        // accumulate, reading into this pack again would add the first one a second time.
        QCOMPARE(pack.extraData.donations.size(), 1);
        QCOMPARE(pack.extraData.status, QString("old"));
        // The flag stays false, so a caller can tell that the extra data is incomplete.
        QVERIFY(!pack.extraDataLoaded);
    }

    void version()
    {
        QJsonObject object = ModrinthFixtures::version("v1", "p1", "2024-01-10T10:00:00Z");
        object.insert("game_versions", QJsonArray{"1.19-pre1", "1.16-rc1"});
        // Loaders are collected as flags, so the repeated "fabric" changes nothing. "babric", the
        // capitalised "Forge" and the number 3 are skipped without an error.
        object.insert("loaders", QJsonArray{"fabric", "quilt", "fabric", "babric", "Forge", 3});
        object.insert("version_type", "beta");
        object.insert("changelog", "Fixed things");
        object.insert(
            "dependencies",
            QJsonArray{
                QJsonObject{{"project_id", "dep"}, {"dependency_type", "required"}},
                QJsonObject{{"project_id", QJsonValue()}, {"version_id", "ver9"}, {"dependency_type", "Required"}},
                QJsonObject{{"project_id", "emb"}, {"dependency_type", "embedded"}},
            });
        const IndexedVersion read = Modrinth::loadIndexedPackVersion(object);
        QCOMPARE(read.projectId, QVariant(QString("p1")));
        QCOMPARE(read.fileId, QVariant(QString("v1")));
        QCOMPARE(read.date, QString("2024-01-10T10:00:00Z"));
        // Each game version gives two entries, a display form followed by the raw text, so two
        // inputs make four strings in input order.
        QCOMPARE(read.gameVersions, (QStringList{"1.19 Pre-Release 1", "1.19-pre1", "1.16 rc1", "1.16-rc1"}));
        QCOMPARE(read.loaders, Fabric | Quilt);
        QCOMPARE(read.displayName, QString("Version v1"));
        QCOMPARE(read.versionNumber, QString("1.0-v1"));
        QCOMPARE(read.releaseType, IndexedVersionType(IndexedVersionType::Beta));
        QCOMPARE(read.changelog, QString("Fixed things"));
        QCOMPARE(read.dependencies.size(), 3);
        QCOMPARE(read.dependencies.at(0).type, DependencyType::REQUIRED);
        // A null "project_id" in a dependency is accepted and read as an empty string, so such a
        // dependency is identified by its versionId alone. A null "changelog", in contrast, throws
        // in versionErrors.
        QCOMPARE(read.dependencies.at(1).projectId, QVariant(QString()));
        QCOMPARE(read.dependencies.at(1).versionId, QString("ver9"));
        // Dependency types are case-sensitive: "Required" becomes UNKNOWN and the dependency is
        // kept.
        QCOMPARE(read.dependencies.at(1).type, DependencyType::UNKNOWN);
        QCOMPARE(read.dependencies.at(2).type, DependencyType::EMBEDDED);
        QCOMPARE(read.fileName, QString("v1.jar"));
        QCOMPARE(read.downloadUrl, QString("https://cdn.modrinth.invalid/data/x/v1.jar"));
        QVERIFY(read.preferred);
        QCOMPARE(read.hashAlgorithm, QString("sha512"));
        QCOMPARE(read.hash, QString("aa6"));
        QCOMPARE(read.side, Side::NoSide);
    }

    // Which file a version offers, by the "primary" flags and the file-name hint.
    void fileChoice_data()
    {
        // Files are scanned in order, and the first that is primary or whose name contains the
        // hint is chosen; if none is, the last one is taken. The preferred value follows the
        // "primary" flag of the chosen file, except that a lone file is preferred even without it.
        QTest::addColumn<QJsonArray>("files");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("preferred");
        QTest::newRow("primary in the middle")
            << QJsonArray{ModrinthFixtures::file("a.jar", false), ModrinthFixtures::file("b.jar", true),
                          ModrinthFixtures::file("c.jar", false)}
            << ""
            << "b.jar" << true;
        QTest::newRow("none primary: the last")
            << QJsonArray{ModrinthFixtures::file("a.jar", false), ModrinthFixtures::file("b.jar", false)} << ""
            << "b.jar" << false;
        QTest::newRow("one file, not primary") << QJsonArray{ModrinthFixtures::file("a.jar", false)} << ""
                                               << "a.jar" << true;
        QTest::newRow("primary before the hint")
            << QJsonArray{ModrinthFixtures::file("a.jar", true), ModrinthFixtures::file("b-fabric.jar", false)}
            << "fabric"
            << "a.jar" << true;
        // The scan stops at the hint match, so the later primary file is not reached and the
        // choice counts as not preferred.
        QTest::newRow("hint before the primary")
            << QJsonArray{ModrinthFixtures::file("a-fabric.jar", false), ModrinthFixtures::file("b.jar", true)}
            << "fabric"
            << "a-fabric.jar" << false;
        QTest::newRow("hint on the last only")
            << QJsonArray{ModrinthFixtures::file("a.jar", false), ModrinthFixtures::file("b.jar", false),
                          ModrinthFixtures::file("c-fabric.jar", false)}
            << "fabric"
            << "c-fabric.jar" << false;
        QTest::newRow("separators become hyphens") << QJsonArray{ModrinthFixtures::file("a/b:c.jar", true)} << ""
                                                   << "a-b-c.jar" << true;
        // The hint "x/fab" is compared with "x/fab.jar" before the separators are replaced.
        // Compared afterwards, with "x-fab.jar", it would not match, and the fallback would pick
        // y.jar.
        QTest::newRow("hint matches the name as sent")
            << QJsonArray{ModrinthFixtures::file("x/fab.jar", false), ModrinthFixtures::file("y.jar", false)} << "x/fab"
            << "x-fab.jar" << false;
    }
    void fileChoice()
    {
        QFETCH(QJsonArray, files);
        QFETCH(QString, hint);
        QFETCH(QString, chosen);
        QFETCH(bool, preferred);
        QJsonObject object = ModrinthFixtures::version("v1", "p1", "2024", files);
        // The hint is the third argument, so the digest preference has to be given as well.
        const IndexedVersion read = Modrinth::loadIndexedPackVersion(object, "sha512", hint);
        QCOMPARE(read.fileName, chosen);
        QCOMPARE(read.preferred, preferred);
        QVERIFY(!read.downloadUrl.isEmpty());
    }

    // Versions that offer nothing to install come back as the empty record.
    void emptyRecords_data()
    {
        // The warns column tells whether the log line about an empty file list is expected. Only
        // the row with an empty "files" array expects it; the other rows are dropped without that
        // line.
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<bool>("warns");
        const QJsonObject base = ModrinthFixtures::version("v1", "p1", "2024");
        QTest::newRow("no game versions, nothing else read")
            << QJsonObject{{"project_id", "p"}, {"id", "v"}, {"date_published", "d"}, {"game_versions", QJsonArray{}}}
            << false;
        QTest::newRow("no files") << withMember(base, "files", QJsonArray{}) << true;
        // The reader does not go back to a.jar, although that one has an address: once a file is
        // chosen, a missing "url" empties the whole record. A null "url" throws instead, as
        // versionErrors shows.
        QTest::newRow("chosen file without url")
            << withMember(base, "files",
                          QJsonArray{ModrinthFixtures::file("a.jar", false),
                                     withoutMember(ModrinthFixtures::file("b.jar", true), "url")})
            << false;
        QTest::newRow("file address") << withMember(base, "files",
                                                    QJsonArray{ModrinthFixtures::file("a.jar", true, "file:///x.jar")})
                                      << false;
        QTest::newRow("ftp address") << withMember(
                                            base, "files",
                                            QJsonArray{ModrinthFixtures::file("a.jar", true, "ftp://x.invalid/a.jar")})
                                     << false;
        // Separators in a file name are replaced, but a name that is just ".." or empty has no
        // usable form and empties the record.
        QTest::newRow("file name dot dot")
            << withMember(base, "files", QJsonArray{ModrinthFixtures::file("..", true)}) << false;
        QTest::newRow("empty file name") << withMember(base, "files", QJsonArray{ModrinthFixtures::file("", true)})
                                         << false;
    }
    void emptyRecords()
    {
        QFETCH(QJsonObject, object);
        QFETCH(bool, warns);
        // Created before the read, so that a line logged during it can be found afterwards.
        LogCapture log;
        const IndexedVersion read = Modrinth::loadIndexedPackVersion(object);
        // The input does have an "id", so an invalid fileId shows that nothing read so far is left
        // in the returned record.
        QVERIFY(!read.fileId.isValid());
        QVERIFY(read.downloadUrl.isEmpty());
        QVERIFY(read.fileName.isEmpty());
        // An empty record still says preferred, so that flag cannot tell whether there is a file;
        // fileId and downloadUrl can.
        QVERIFY(read.preferred);
        QCOMPARE(log.contains("Modrinth returned an unexpected empty list of files:"), warns);
    }

    void versionErrors_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<QString>("error");
        const QJsonObject base = ModrinthFixtures::version("v1", "p1", "2024");
        QTest::newRow("no project id") << withoutMember(base, "project_id")
                                       << "'project_id's parent does not contain 'project_id'";
        // The changelog may be missing, as releaseTypesAndGameVersions shows, but if the key is
        // present its value has to be a string.
        QTest::newRow("null changelog") << withMember(base, "changelog", QJsonValue()) << "'changelog' is not a string";
        QTest::newRow("loaders not an array") << withMember(base, "loaders", "fabric") << "'loaders' is not an array";
        // A dependency type that is not recognised is tolerated, but a missing one fails the whole
        // version.
        QTest::newRow("dependency without type")
            << withMember(base, "dependencies", QJsonArray{QJsonObject{{"project_id", "x"}}})
            << "'dependency_type's parent does not contain 'dependency_type'";
        // A lone file is chosen and preferred whatever its flag says, yet the "primary" key is
        // still required.
        QTest::newRow("only file without primary")
            << withMember(base, "files", QJsonArray{withoutMember(ModrinthFixtures::file("a.jar", true), "primary")})
            << "'primary's parent does not contain 'primary'";
        // The first file is scanned before the primary b.jar is reached, so a defect in a file
        // that would not be chosen still fails the version.
        QTest::newRow("scanned file without name")
            << withMember(base, "files",
                          QJsonArray{withoutMember(ModrinthFixtures::file("a.jar", false), "filename"),
                                     ModrinthFixtures::file("b.jar", true)})
            << "'filename's parent does not contain 'filename'";
        QTest::newRow("numeric digest") << withMember(base, "files",
                                                      QJsonArray{withMember(ModrinthFixtures::file("a.jar", true),
                                                                            "hashes", QJsonObject{{"sha512", 5}})})
                                        << "'sha512' is not a string";
        QTest::newRow("null url") << withMember(base, "files",
                                                QJsonArray{withMember(ModrinthFixtures::file("a.jar", true), "url",
                                                                      QJsonValue())})
                                  << "'url' is not a string";
    }
    void versionErrors()
    {
        QFETCH(QJsonObject, object);
        QFETCH(QString, error);
        // The full message is compared here, unlike in projectErrors. An empty result means that
        // the object was read without an error, which no row expects.
        QCOMPARE(versionError(object), error);
    }

    void digests_data()
    {
        // The preferred algorithm is tried first, then the reader's own list, and with no digest
        // at all both fields are empty and nothing is thrown. The algorithm column matters because
        // the fallback can return another kind of digest than the one asked for: a wish for sha512
        // with only "sha1" present gives "sha1" and "11".
        QTest::addColumn<QJsonObject>("hashes");
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<QString>("algorithm");
        QTest::addColumn<QString>("hash");
        QTest::newRow("sha512 preferred") << QJsonObject{{"sha1", "11"}, {"sha512", "55"}} << "sha512"
                                          << "sha512"
                                          << "55";
        QTest::newRow("only sha1") << QJsonObject{{"sha1", "11"}} << "sha512"
                                   << "sha1"
                                   << "11";
        QTest::newRow("none") << QJsonObject{} << "sha512"
                              << ""
                              << "";
        // An algorithm asked for by name is used even though the fallback would not try it, and it
        // goes before the sha512 that is also present.
        QTest::newRow("preferred outside the list") << QJsonObject{{"md5", "dd"}, {"sha512", "55"}} << "md5"
                                                    << "md5"
                                                    << "dd";
    }
    void digests()
    {
        QFETCH(QJsonObject, hashes);
        QFETCH(QString, preferred);
        QFETCH(QString, algorithm);
        QFETCH(QString, hash);
        // The whole "hashes" object of the fixture file is replaced, so only the digests of the
        // row can be found.
        QJsonObject object = ModrinthFixtures::version(
            "v1", "p1", "2024", QJsonArray{withMember(ModrinthFixtures::file("a.jar", true), "hashes", hashes)});
        const IndexedVersion read = Modrinth::loadIndexedPackVersion(object, preferred);
        QCOMPARE(read.hashAlgorithm, algorithm);
        QCOMPARE(read.hash, hash);
    }

    void releaseTypesAndGameVersions()
    {
        QJsonObject object = ModrinthFixtures::version("v1", "p1", "2024");
        // Release types are case-sensitive too, and an unmatched one becomes Unknown without an
        // error.
        object.insert("version_type", "Release");
        object.insert("game_versions", QJsonArray{"1.20.1", 7});
        object.remove("changelog");
        object.remove("dependencies");
        const IndexedVersion read = Modrinth::loadIndexedPackVersion(object);
        QCOMPARE(read.releaseType, IndexedVersionType(IndexedVersionType::Unknown));
        // "1.20.1" has no separate display form, so both of its entries are the same. The number 7
        // is not skipped as it would be among the loaders; it reads as an empty string and still
        // adds its two entries.
        QCOMPARE(read.gameVersions, (QStringList{"1.20.1", "1.20.1", "", ""}));
        QVERIFY(read.changelog.isEmpty());
        QVERIFY(read.dependencies.isEmpty());
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated meta-object code has to be included
// here, after the class is complete; without it the test would not link.
QUILL_TEST(ModrinthPackIndexTest)
#include "ModrinthPackIndexTest.moc"
