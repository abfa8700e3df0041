/*
 * Checks how ATLauncher JSON is turned into the launcher's structs and which message a broken
 * document gives. Fixtures are JSON text held in the tests; atlObject parses one into an object,
 * and loadVersion, loadIndexedPack or loadShareCodeResponse fills a struct from it. A refused
 * document throws Json::JsonException, whose cause() text is compared letter by letter, so
 * rewording a message in a reader breaks rows here. Table cases come as a _data slot that fills
 * the columns and a slot of the same name that runs once per row. The tests share nothing but
 * constant fixtures, so their order does not matter.
 */
#include <QJsonDocument>
#include <QTest>

#include "TestRegistry.h"
#include "modpacks/atlauncher/ATLPackIndex.h"
#include "modpacks/atlauncher/ATLPackManifest.h"
#include "util/Json.h"

using namespace ATLauncher;

namespace {
// Text that does not parse ends the whole run through qFatal, so a typing error in a fixture
// cannot pass for the error a row expects. Valid JSON whose root is not an object gives an empty
// object, since QJsonDocument::object() returns one for other roots.
QJsonObject atlObject(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("fixture is no JSON: %s", qPrintable(error.errorString()));
    return document.object();
}

// A JsonException from loadVersion passes through, so a test that calls this directly fails on a
// manifest it expected to be readable. The version starts out default-built: a field loadVersion
// leaves alone shows its initial value, which onlyTheRequiredKeysGiveDefaults relies on.
PackVersion readManifest(const QByteArray& json)
{
    QJsonObject root = atlObject(json);
    PackVersion version;
    loadVersion(version, root);
    return version;
}

// Turns both outcomes into one text to compare: the cause of the exception, or "<read>" when the
// manifest was accepted. No row expects that marker, so a broken manifest that gets accepted fails
// with a readable difference.
QString manifestError(const QByteArray& json)
{
    try {
        readManifest(json);
    } catch (const Json::JsonException& e) {
        return e.cause();
    }
    return "<read>";
}

// Mixes well-formed parts with odd values: numbers where optional texts belong ("depends": 7,
// "update": 3), a second "choose" inside the loader's metadata that contradicts the outer one, a
// mod without an md5, and a download text with a capital. readsEveryPartOfAManifest checks these
// values one by one, so a change here needs the matching change there.
const QByteArray kSkyFactory = R"({
  "version": "4.2.4", "minecraft": "1.12.2", "noConfigs": true,
  "mainClass": {"mainClass": "net.minecraft.launchwrapper.Launch", "depends": "LiteLoader"},
  "extraArguments": {"arguments": "--tweakClass com.example.Tweaker", "depends": 7},
  "loader": {"type": "fabric", "choose": true, "metadata": {"loader": "0.15.0", "version": "x", "latest": true,
             "choose": false}},
  "libraries": [{"url": "libs/a.jar", "file": "a-1.0.jar", "md5": "61179803bcd5fb7790789b790908663d",
                 "download": "server", "server": "com/x/a/1.0/a-1.0.jar"}],
  "mods": [
    {"name": "Minecraft Forge", "version": "14.23.5.2860", "url": "forge.jar", "file": "forge.jar",
     "download": "server", "type": "jar", "client": true},
    {"name": "Maps", "version": "1", "url": "https:\/\/e.invalid\/m.zip", "file": "m.zip", "md5": "abc",
     "download": "direct", "type": "extract", "extractTo": "root", "extractFolder": "config%s%sub%s%",
     "optional": true, "recommended": true, "selected": true, "library": true, "group": "g",
     "depends": ["Forge", "Other"], "colour": "red", "warning": "w", "description": "d"},
    {"name": "Core", "version": "2", "url": "c.zip", "file": "c.zip", "download": "Browser", "type": "depandency",
     "decompType": "mods", "decompFile": "inner/c.jar", "extractFolder": "ignored"}
  ],
  "configs": {"filesize": 1024.0, "sha1": "ff"},
  "colours": {"red": "ff0000"}, "warnings": {"w": "Careful"},
  "messages": {"install": "Hello", "update": 3},
  "keeps": {"files": [{"base": "root", "target": "options.txt"}], "folders": []},
  "deletes": {"folders": [{"base": "config", "target": "a%s%b"}]}
})";
}  // namespace

// Qt Test finds the slots through the meta-object, so tests must stay under private slots, and the
// .moc include at the end of the file must stay with the class.
class ATLPackManifestTest : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryPartOfAManifest()
    {
        // One read serves all the checks below. QCOMPARE leaves the slot at the first mismatch, so
        // the size checks that stand before an index keep a list that came out too short from
        // being read past its end.
        const PackVersion version = readManifest(kSkyFactory);
        QCOMPARE(version.version, QString("4.2.4"));
        QCOMPARE(version.minecraft, QString("1.12.2"));
        QVERIFY(version.noConfigs);
        QCOMPARE(version.mainClass.mainClass, QString("net.minecraft.launchwrapper.Launch"));
        QCOMPARE(version.mainClass.depends, QString("LiteLoader"));
        QCOMPARE(version.extraArguments.arguments, QString("--tweakClass com.example.Tweaker"));
        // The fixture has the number 7 here. For this optional text a wrong type reads as empty
        // and throws nothing, unlike "version", where a number is refused.
        QCOMPARE(version.extraArguments.depends, QString());
        QCOMPARE(version.loader.type, QString("fabric"));
        // For fabric the version comes from "loader" inside the metadata, "0.15.0"; the "x" under
        // "version" is passed over.
        QCOMPARE(version.loader.version, QString("0.15.0"));
        QVERIFY(version.loader.latest);
        // True comes from the loader's own "choose". The metadata's "choose" is false, so reading
        // the wrong level would show here.
        QVERIFY(version.loader.choose);
        QVERIFY(!version.loader.recommended);

        QCOMPARE(version.libraries.size(), 1);
        QCOMPARE(version.libraries[0].server, QString("com/x/a/1.0/a-1.0.jar"));
        QCOMPARE(version.libraries[0].md5, QString("61179803bcd5fb7790789b790908663d"));
        QCOMPARE(version.libraries[0].download, DownloadType::Server);

        QCOMPARE(version.mods.size(), 3);
        const VersionMod& forge = version.mods[0];
        // The fixture gives this mod the type "jar", yet it reads as Forge. The raw text is
        // changed along with the parsed type, so the two keep agreeing.
        QCOMPARE(forge.type, ModType::Forge);
        QCOMPARE(forge.typeRaw, QString("forge"));
        // A mod may come without an md5 and then has an empty one, while a library without it is
        // refused, as a row of refusesABrokenManifest shows.
        QCOMPARE(forge.md5, QString());
        QVERIFY(forge.client);
        QVERIFY(!forge.optional);
        const VersionMod& maps = version.mods[1];
        QCOMPARE(maps.download, DownloadType::Direct);
        QCOMPARE(maps.type, ModType::Extract);
        QCOMPARE(maps.extractTo, ModType::Root);
        // The marker %s% stands for a slash: "config%s%sub%s%" becomes "config/sub/", with the one
        // at the end kept as a trailing slash.
        QCOMPARE(maps.extractFolder, QString("config/sub/"));
        QCOMPARE(maps.depends, (QStringList{"Forge", "Other"}));
        // effectivelyHidden has no key of its own in the fixture. It is derived while reading,
        // here for a mod with "library" set.
        QVERIFY(maps.optional && maps.recommended && maps.selected && maps.library && maps.effectivelyHidden);
        QVERIFY(!maps.client);
        QCOMPARE(maps.group, QString("g"));
        QCOMPARE(maps.colour, QString("red"));
        QCOMPARE(maps.warning, QString("w"));
        const VersionMod& core = version.mods[2];
        // The text is matched by exact case, so "Browser" is Unknown and not
        // DownloadType::Browser. The raw text is kept, so a caller can still say what the pack
        // asked for.
        QCOMPARE(core.download, DownloadType::Unknown);
        QCOMPARE(core.downloadRaw, QString("Browser"));
        QCOMPARE(core.type, ModType::Dependency);
        QCOMPARE(core.decompType, ModType::Mods);
        QCOMPARE(core.decompFile, QString("inner/c.jar"));
        // Without "extractTo" the folder is not read.
        QCOMPARE(core.extractFolder, QString());
        QCOMPARE(core.extractTo, ModType::Unknown);

        // 1024.0 counts as an integer because it has no fraction; 1.5 is refused in
        // refusesABrokenManifest.
        QCOMPARE(version.configs.filesize, 1024);
        QCOMPARE(version.configs.sha1, QString("ff"));
        QCOMPARE(version.colours, (QMap<QString, QString>{{"red", "ff0000"}}));
        QCOMPARE(version.warnings, (QMap<QString, QString>{{"w", "Careful"}}));
        QCOMPARE(version.messages.install, QString("Hello"));
        // The number 3 in place of an optional message reads as empty text.
        QCOMPARE(version.messages.update, QString());
        QCOMPARE(version.keeps.files.size(), 1);
        QCOMPARE(version.keeps.files[0].target, QString("options.txt"));
        // An empty list and an absent one give the same result: "keeps" has "folders" as [], while
        // "deletes" has no "files" at all.
        QVERIFY(version.keeps.folders.isEmpty());
        QVERIFY(version.deletes.files.isEmpty());
        QCOMPARE(version.deletes.folders.size(), 1);
        QCOMPARE(version.deletes.folders[0].base, QString("config"));
        // Unlike extractFolder, the target of a rule keeps %s% as written, so whoever applies the
        // rule gets the raw text.
        QCOMPARE(version.deletes.folders[0].target, QString("a%s%b"));
    }

    // Besides absent keys this covers two optional ones of the wrong type, which count as absent:
    // "noConfigs" given as the text "true" reads as false, and "colours" given as text gives an
    // empty map. The tolerance ends at the map itself, since a single colour that is no string is
    // refused.
    void onlyTheRequiredKeysGiveDefaults()
    {
        const PackVersion version =
            readManifest(R"({"version": "1", "minecraft": "1.20.1", "noConfigs": "true", "colours": "red"})");
        QVERIFY(!version.noConfigs);
        QVERIFY(version.loader.type.isEmpty());
        QVERIFY(!version.loader.latest && !version.loader.recommended && !version.loader.choose);
        QCOMPARE(version.configs.filesize, 0);
        QVERIFY(version.mods.isEmpty() && version.libraries.isEmpty() && version.colours.isEmpty());
    }

    // The metadata in the test holds "V" under "version" and "L" under "loader", so the letter
    // tells which key was read. forge and neoforge take the first and fabric the second. Another
    // type, such as quilt or Forge with a capital, leaves the version empty without an error.
    void loaderVersionFollowsTheType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("version");
        QTest::newRow("forge") << "forge"
                               << "V";
        QTest::newRow("neoforge") << "neoforge"
                                  << "V";
        QTest::newRow("fabric") << "fabric"
                                << "L";
        QTest::newRow("quilt") << "quilt"
                               << "";
        QTest::newRow("Forge") << "Forge"
                               << "";
    }
    void loaderVersionFollowsTheType()
    {
        QFETCH(QString, type);
        QFETCH(QString, version);
        // The literal holds one %1 and no other per cent sign, so arg() puts in the type and
        // leaves the rest of the JSON as it is.
        const QByteArray json = QString(R"({"version": "1", "minecraft": "1", "loader": {"type": "%1", "metadata":
            {"version": "V", "loader": "L"}}})")
                                    .arg(type)
                                    .toUtf8();
        QCOMPARE(readManifest(json).loader.version, version);
    }

    // The message depends on where the value sits. A missing key is named together with its
    // parent, a keyed value of the wrong type is named by its key, and an element of an array,
    // having no key, is called "Value". Entries of "colours" and "warnings" go by the kind of
    // entry, "colour" or "warning".
    void refusesABrokenManifest_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        // The inside of a mod object without its braces and without "type". Rows place it after an
        // opening brace and then either close the object, which leaves the type missing, or go on
        // with a comma and keys of their own.
        const QByteArray mod = R"("name": "A", "version": "1", "url": "u", "file": "f", "download": "server")";
        // Two keys are missing here, and the expected text fixes the order of reading: "minecraft"
        // is asked for before the list of mods is looked into.
        QTest::newRow("no minecraft, no mod name: the first key read is named")
            << QByteArray(R"({"version": "1", "mods": [{"version": "1"}]})")
            << "'minecraft's parent does not contain 'minecraft'";
        QTest::newRow("version not a string")
            << QByteArray(R"({"version": 1, "minecraft": "1"})") << "'version' is not a string";
        QTest::newRow("loader without metadata")
            << QByteArray(R"({"version": "1", "minecraft": "1", "loader": {"type": "forge"}})")
            << "'metadata's parent does not contain 'metadata'";
        QTest::newRow("mainClass not an object")
            << QByteArray(R"({"version": "1", "minecraft": "1", "mainClass": "x"})") << "'mainClass' is not an object";
        QTest::newRow("mods not an array")
            << QByteArray(R"({"version": "1", "minecraft": "1", "mods": {}})") << "'mods' is not an array";
        QTest::newRow("mod not an object")
            << QByteArray(R"({"version": "1", "minecraft": "1", "mods": [3]})") << "Value is not an object";
        QTest::newRow("mod without type")
            << QByteArray(R"({"version": "1", "minecraft": "1", "mods": [{)" + mod + "}]}")
            << "'type's parent does not contain 'type'";
        // "decompFile" is needed once "decompType" is given. The mod Maps in kSkyFactory has
        // neither and is accepted.
        QTest::newRow("decompType without decompFile")
            << QByteArray(R"({"version": "1", "minecraft": "1", "mods": [{)" + mod +
                          R"(, "type": "decomp", "decompType": "mods"}]})")
            << "'decompFile's parent does not contain 'decompFile'";
        QTest::newRow("extractTo not a string") << QByteArray(R"({"version": "1", "minecraft": "1", "mods": [{)" + mod +
                                                              R"(, "type": "extract", "extractTo": 1}]})")
                                                << "'extractTo' is not a string";
        QTest::newRow("depends holds a number") << QByteArray(R"({"version": "1", "minecraft": "1", "mods": [{)" + mod +
                                                              R"(, "type": "mods", "depends": ["a", 2]}]})")
                                                << "Value is not a string";
        QTest::newRow("library without md5")
            << QByteArray(
                   R"({"version": "1", "minecraft": "1", "libraries": [{"url": "u", "file": "f", "download": "server"}]})")
            << "'md5's parent does not contain 'md5'";
        // This row and the next differ in what is wrong: 1.5 is a number but not a whole one,
        // while "1" is no number at all, and the message tells them apart.
        QTest::newRow("filesize with a fraction")
            << QByteArray(R"({"version": "1", "minecraft": "1", "configs": {"filesize": 1.5, "sha1": ""}})")
            << "'filesize' is not an integer";
        QTest::newRow("filesize as text")
            << QByteArray(R"({"version": "1", "minecraft": "1", "configs": {"filesize": "1", "sha1": ""}})")
            << "'filesize' is not a double";
        QTest::newRow("colour not a string")
            << QByteArray(R"({"version": "1", "minecraft": "1", "colours": {"red": 1}})") << "colour is not a string";
        QTest::newRow("warning not a string")
            << QByteArray(R"({"version": "1", "minecraft": "1", "warnings": {"w": []}})") << "warning is not a string";
        QTest::newRow("keep rule without target")
            << QByteArray(R"({"version": "1", "minecraft": "1", "keeps": {"folders": [{"base": "root"}]}})")
            << "'target's parent does not contain 'target'";
        QTest::newRow("delete files not an array")
            << QByteArray(R"({"version": "1", "minecraft": "1", "deletes": {"files": {}}})")
            << "'files' is not an array";
    }
    void refusesABrokenManifest()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        QCOMPARE(manifestError(json), error);
    }

    // The type travels through the table as an int, which Qt's meta-type system knows, so the enum
    // needs no registration. The text is matched whole: a capital, a leading space or an empty
    // text gives Unknown and not an error.
    void typeTextsAreExact_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::newRow("root") << "root" << int(ModType::Root);
        QTest::newRow("dependency") << "dependency" << int(ModType::Dependency);
        QTest::newRow("depandency") << "depandency" << int(ModType::Dependency);
        QTest::newRow("resourcepackextract") << "resourcepackextract" << int(ModType::ResourcePackExtract);
        QTest::newRow("millenaire") << "millenaire" << int(ModType::Millenaire);
        QTest::newRow("capitalised") << "Forge" << int(ModType::Unknown);
        QTest::newRow("padded") << " mods" << int(ModType::Unknown);
        QTest::newRow("empty") << "" << int(ModType::Unknown);
    }
    void typeTextsAreExact()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QCOMPARE(int(parseModType(text)), type);
    }

    // Unknown covers a word outside the three as well as a known word in another case, so a caller
    // has to handle it as ordinary input.
    void downloadTextsAreExact()
    {
        QCOMPARE(parseDownloadType("server"), DownloadType::Server);
        QCOMPARE(parseDownloadType("browser"), DownloadType::Browser);
        QCOMPARE(parseDownloadType("direct"), DownloadType::Direct);
        QCOMPARE(parseDownloadType("torrent"), DownloadType::Unknown);
        QCOMPARE(parseDownloadType("Direct"), DownloadType::Unknown);
    }

    // An outcome is either the error text or seven values joined by spaces: id, position, type,
    // number of versions, system, description and safeName. Where the description is empty, two
    // spaces stand before the safe name.
    void readsAnIndexedPack_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("outcome");
        // Ends in a comma, so a row goes on with its own keys and closes the object. The name
        // shows how safeName is made: "Sky Factory 4!" loses its spaces and the exclamation mark,
        // goes to lower case and gets ".png", which gives skyfactory4.png.
        const QByteArray head = R"("id": 7, "position": 2, "name": "Sky Factory 4!", )";
        QTest::newRow("public pack") << QByteArray("{" + head + R"("type": "public", "versions": [{"version": "4.2.4",
            "minecraft": "1.12.2"}], "system": true, "description": "d"})")
                                     << "7 2 Public 1 true d skyfactory4.png";
        QTest::newRow("private, exact word only") << QByteArray("{" + head + R"("type": "private", "versions": []})")
                                                  << "7 2 Private 0 false  skyfactory4.png";
        // A type in another case does not match "private", and the pack reads as public without an
        // error.
        QTest::newRow("Private is public") << QByteArray("{" + head + R"("type": "Private", "versions": []})")
                                           << "7 2 Public 0 false  skyfactory4.png";
        // Letters outside ASCII are dropped and not replaced by a plain one: without Ü and ä,
        // "Überpäck" leaves "berpck".
        QTest::newRow("non-ASCII name")
            << QByteArray(R"({"id": 1, "position": 1, "name": "Überpäck", "type": "public", "versions": []})")
            << "1 1 Public 0 false  berpck.png";
        QTest::newRow("no versions") << QByteArray("{" + head + R"("type": "public"})")
                                     << "'versions's parent does not contain 'versions'";
        QTest::newRow("version not an object")
            << QByteArray("{" + head + R"("type": "public", "versions": ["1"]})") << "Value is not an object";
        QTest::newRow("id with a fraction")
            << QByteArray(R"({"id": 1.5, "position": 1, "name": "a", "type": "public", "versions": []})")
            << "'id' is not an integer";
        QTest::newRow("id as text")
            << QByteArray(R"({"id": "1", "position": 1, "name": "a", "type": "public", "versions": []})")
            << "'id' is not a double";
    }
    void readsAnIndexedPack()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, outcome);
        QJsonObject object = atlObject(json);
        IndexedPack pack;
        QString result;
        try {
            loadIndexedPack(pack, object);
            // Joining the fields lets success and failure share one column. The last arg() call
            // takes three texts and fills them in one pass, so a per cent sign inside a
            // description would not be taken for a placeholder.
            result = QString("%1 %2 %3 %4 %5 %6 %7")
                         .arg(pack.id)
                         .arg(pack.position)
                         .arg(pack.type == PackType::Private ? "Private" : "Public")
                         .arg(pack.versions.size())
                         .arg(pack.system ? "true" : "false", pack.description, pack.safeName);
        } catch (const Json::JsonException& e) {
            result = e.cause();
        }
        QCOMPARE(result, outcome);
    }

    // An outcome lists error, code and message, then pack:version, then name=1 or name=0 for each
    // optional mod. With "error" true the data may be absent, which leaves a bare colon at the
    // end; with "error" false the same absence is refused.
    void readsAShareCodeAnswer_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("error without data")
            << QByteArray(R"({"error": true, "code": 404, "message": "No such code"})") << "true 404 No such code :";
        // A null message counts as no message and gives empty text, whereas a number in its place
        // is refused by a row further down.
        QTest::newRow("null message")
            << QByteArray(
                   R"({"error": false, "code": 200, "message": null, "data": {"pack": "P", "version": "1",
                "mods": {"optional": [{"selected": true, "name": "A"}, {"selected": false, "name": "B"}]}}})")
            << "false 200  P:1 A=1 B=0";
        QTest::newRow("empty optional list")
            << QByteArray(
                   R"({"error": false, "code": 200, "data": {"pack": "P", "version": "1", "mods": {"optional": []}}})")
            << "false 200  P:1";
        QTest::newRow("no data without error")
            << QByteArray(R"({"error": false, "code": 200})") << "'data's parent does not contain 'data'";
        QTest::newRow("message a number")
            << QByteArray(R"({"error": true, "code": 1, "message": 3})") << "'message' is not a string";
        QTest::newRow("error as text") << QByteArray(R"({"error": "no", "code": 1})") << "'error' is not a bool";
    }
    void readsAShareCodeAnswer()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, outcome);
        QJsonObject object = atlObject(json);
        ShareCodeResponse response;
        QString result;
        try {
            loadShareCodeResponse(response, object);
            result = QString("%1 %2 %3 %4:%5")
                         .arg(response.error ? "true" : "false")
                         .arg(response.code)
                         .arg(response.message, response.data.pack, response.data.version);
            for (const ShareCodeMod& mod : response.data.mods.optional)
                result += QString(" %1=%2").arg(mod.name).arg(mod.selected ? 1 : 0);
        } catch (const Json::JsonException& e) {
            result = e.cause();
        }
        QCOMPARE(result, outcome);
    }
};

QUILL_TEST(ATLPackManifestTest)
#include "ATLPackManifestTest.moc"
