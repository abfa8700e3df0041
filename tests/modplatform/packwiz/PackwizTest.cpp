/*
 * Tests the Packwiz::V1 helpers that keep one TOML record per mod in an index folder. Sample
 * projects and versions go through createModFormat into a Mod, updateModIndex or updateModIndexes
 * writes it, and getIndexForMod reads it back by slug or by project id. The written files are also
 * parsed without those helpers, by toml++ and by Python, so that a mistake shared by writer and
 * reader still shows. Other tests place handmade files in the folder to pin down how damaged,
 * oddly typed or differently cased records are treated. Every test starts from its own temporary
 * folder, in which the index folder does not exist yet.
 */
#include <toml++/toml.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "LogCapture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "filesystem/StagedBatch.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/packwiz/Packwiz.h"
#include "util/MainThreadCheck.h"

using namespace ModPlatform;
using Packwiz::V1::Mod;

namespace {
// The launcher's own platforms, in whose update sections the records are written.
const PlatformRegistry& platforms()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid
    // and the tests share one registry.
    static const PlatformRegistry registry = PlatformRegistry::builtIn();
    return registry;
}

// The project id is text here and a number in curseforgeProject(); the lookups depend on that
// difference. The side is set on the project because modrinthVersion() sets none, so the "client"
// in the written record can come from here alone.
IndexedPack modrinthProject()
{
    IndexedPack project;
    project.provider = ResourceProvider::MODRINTH;
    project.projectId = QString("AANobbMI");
    project.slug = "abc";
    project.name = "Abc Mod";
    project.side = Side::Client;
    return project;
}

// Leaves versionNumber unset, so that the record has to fall back on the display name "Abc 1.0".
// The address contains a space, which must come through writing and reading unchanged.
IndexedVersion modrinthVersion()
{
    IndexedVersion version;
    version.fileId = QString("v1Id");
    version.fileName = "abc-1.0.jar";
    version.downloadUrl = "https://cdn.modrinth.invalid/data/abc/abc 1.0.jar";
    version.hashAlgorithm = "sha512";
    version.hash = "deadbeef";
    version.loaders = Fabric | Quilt;
    // Out of order and with one duplicate on purpose: the record must hold "1.19.2", "1.20.1".
    version.gameVersions = {"1.20.1", "1.19.2", "1.20.1"};
    version.releaseType = IndexedVersionType::Beta;
    version.displayName = "Abc 1.0";
    // The second dependency names no version, which checks that the writer leaves the key out
    // instead of writing an empty one.
    version.dependencies = {{QString("dep1"), DependencyType::REQUIRED, "depv"},
                            {QString("dep2"), DependencyType::OPTIONAL, {}}};
    return version;
}

// Sets no side, so the side of the record has to come from curseforgeVersion(), the reverse of the
// Modrinth pair.
IndexedPack curseforgeProject()
{
    IndexedPack project;
    project.provider = ResourceProvider::FLAME;
    project.projectId = 123;
    project.slug = "cf-mod";
    project.name = "CF Mod";
    return project;
}

IndexedVersion curseforgeVersion()
{
    IndexedVersion version;
    version.fileId = 4567;
    version.fileName = "cf-mod-2.jar";
    version.downloadUrl = "https://edge.forgecdn.invalid/cf-mod-2.jar";
    version.hashAlgorithm = "sha1";
    version.hash = "cafe";
    version.loaders = Forge;
    version.gameVersions = {"1.18.2"};
    version.versionNumber = "2.0";
    version.side = Side::Server;
    // The dependency's project id is a number here, yet it is read back as the text "77".
    version.dependencies = {{77, DependencyType::REQUIRED, {}}};
    return version;
}

// Parses with toml++ directly, not through getIndexForMod, so a test can see the key names and
// value types that are really on disk.
toml::table parsedFile(const QString& path)
{
    const QByteArray content = readFile(path);
    return toml::parse(std::string_view(content.constData(), size_t(content.size())));
}

// A Modrinth file with the given root keys, and download and update tables unless they are given too.
QByteArray modrinthFile(const QByteArray& rootKeys, const QByteArray& tables = {})
{
    // Enough for a valid record: a read of it gives project id "P", version id "V" and name "N",
    // values which the tests use to recognise this file.
    const QByteArray fallback =
        "[download]\nmode = \"url\"\nurl = \"https://x.invalid/a.jar\"\nhash-format = \"sha1\"\n"
        "hash = \"ab\"\n[update.modrinth]\nmod-id = \"P\"\nversion = \"V\"\n";
    // The root keys have to stand before the first table header, since TOML assigns every key
    // after a header to that table. Given tables replace the whole fallback, so a caller that
    // passes only a download table gets a file without an update table.
    return "name = \"N\"\nfilename = \"a.jar\"\n" + rootKeys + "\n" + (tables.isEmpty() ? fallback : tables);
}
}  // namespace

// Qt Test runs the private slots as tests, and a slot with a _data partner once per row of it. The
// tests share no files, because init() swaps the folder before each run, so they do not depend on
// their order.
class PackwizTest : public QObject
{
    Q_OBJECT
    // These tests drive the helpers themselves, on the main thread.
    const MainThreadCheck::AllowedHere m_allowedHere;

private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row. Emplacing a new
    // QTemporaryDir destroys the previous one, which removes its folder and the files the last run
    // left there.
    void init()
    {
        QVERIFY(m_dir.emplace().isValid());
        // QDir only holds the path and creates nothing. A first updateModIndex therefore has to
        // create the folder itself, and a lookup may meet a folder that is not there.
        m_index = QDir(m_dir->filePath(".index"));
    }

    // Follows one record through three stages: the Mod in memory, the raw TOML on disk, and the
    // Mod read back. A failure thus shows whether conversion, writing or reading is at fault.
    void modrinthRecordRoundTrip()
    {
        const Mod mod = Packwiz::V1::createModFormat(m_index, modrinthProject(), modrinthVersion(), platforms());
        QCOMPARE(mod.mcVersions, QStringList({"1.19.2", "1.20.1"}));
        QCOMPARE(mod.versionNumber, QString("Abc 1.0"));
        QCOMPARE(mod.side, Side::Client);
        QVERIFY(Packwiz::V1::updateModIndex(m_index, mod, platforms()));

        const toml::table raw = parsedFile(m_index.filePath("abc.pw.toml"));
        QCOMPARE(raw["download"]["mode"].value_or(std::string()), std::string("url"));
        QCOMPARE(raw["download"]["url"].value_or(std::string()),
                 std::string("https://cdn.modrinth.invalid/data/abc/abc 1.0.jar"));
        // Modrinth ids must be stored as TOML strings; CurseForge ids are stored as integers.
        QVERIFY(raw["update"]["modrinth"]["mod-id"].is_string());
        QVERIFY(raw["update"]["modrinth"]["version"].is_string());
        QVERIFY(raw["x-tavrolauncher-loaders"].is_array());
        // Quilt is listed ahead of Fabric.
        QCOMPARE(raw["x-tavrolauncher-loaders"][0].value_or(std::string()), std::string("quilt"));
        QCOMPARE(raw["x-tavrolauncher-release-type"].value_or(std::string()), std::string("beta"));
        QCOMPARE(raw["side"].value_or(std::string()), std::string("client"));
        // Index 1 is the optional dependency without a version. The negated node is true when the
        // key is absent, so an empty string in the file would fail here.
        QVERIFY(!raw["x-tavrolauncher-dependencies"][1]["version"]);

        // The argument type chooses the lookup: a QString is taken as the slug, a QVariant as the
        // project id. After a lookup by slug the record carries the slug as it was passed, here
        // "abc".
        const Mod read = Packwiz::V1::getIndexForMod(m_index, QString("abc"), platforms());
        QVERIFY(read.isValid());
        QCOMPARE(read.slug, QString("abc"));
        QCOMPARE(read.name, mod.name);
        QCOMPARE(read.filename, QString("abc-1.0.jar"));
        QCOMPARE(read.side, Side::Client);
        QCOMPARE(read.loaders, Fabric | Quilt);
        QCOMPARE(read.mcVersions, mod.mcVersions);
        QCOMPARE(read.releaseType, IndexedVersionType(IndexedVersionType::Beta));
        QCOMPARE(read.mode, QString("url"));
        QCOMPARE(read.url, mod.url);
        QCOMPARE(read.hashFormat, QString("sha512"));
        QCOMPARE(read.hash, QString("deadbeef"));
        QCOMPARE(read.provider, ResourceProvider::MODRINTH);
        QCOMPARE(read.projectId, QVariant(QString("AANobbMI")));
        QCOMPARE(read.fileId, QVariant(QString("v1Id")));
        QCOMPARE(read.versionNumber, QString("Abc 1.0"));
        QCOMPARE(read.dependencies.size(), 2);
        QCOMPARE(read.dependencies[0].projectId, QVariant(QString("dep1")));
        QCOMPARE(read.dependencies[0].type, DependencyType::REQUIRED);
        QCOMPARE(read.dependencies[0].versionId, QString("depv"));
        QCOMPARE(read.dependencies[1].type, DependencyType::OPTIONAL);
        QVERIFY(read.dependencies[1].versionId.isEmpty());
    }

    // Checks that integer ids stay integers on disk and that a lookup by id compares the type as
    // well as the digits.
    void curseforgeRecordIsFoundByIntegerId()
    {
        const Mod mod = Packwiz::V1::createModFormat(m_index, curseforgeProject(), curseforgeVersion(), platforms());
        QVERIFY(Packwiz::V1::updateModIndex(m_index, mod, platforms()));

        const toml::table raw = parsedFile(m_index.filePath("cf-mod.pw.toml"));
        // For this provider the record names a metadata mode and leaves the url blank, although
        // the version had a download address.
        QCOMPARE(raw["download"]["mode"].value_or(std::string()), std::string("metadata:curseforge"));
        QCOMPARE(raw["download"]["url"].value_or(std::string("<none>")), std::string());
        QCOMPARE(raw["update"]["curseforge"]["file-id"].value_or(int64_t(0)), int64_t(4567));
        QCOMPARE(raw["update"]["curseforge"]["project-id"].value_or(int64_t(0)), int64_t(123));
        QCOMPARE(raw["side"].value_or(std::string()), std::string("server"));

        const Mod found = Packwiz::V1::getIndexForMod(m_index, QVariant(123), platforms());
        QVERIFY(found.isValid());
        QCOMPARE(found.provider, ResourceProvider::FLAME);
        QCOMPARE(found.fileId, QVariant(4567));
        QCOMPARE(found.versionNumber, QString("2.0"));
        QVERIFY(found.url.isEmpty());
        QCOMPARE(found.dependencies.first().projectId, QVariant(QString("77")));
        // The same digits as text must not match the stored integer 123.
        QVERIFY(!Packwiz::V1::getIndexForMod(m_index, QVariant(QString("123")), platforms()).isValid());
        QVERIFY(!Packwiz::V1::getIndexForMod(m_index, QVariant(124), platforms()).isValid());

        // The opposite case: the id is the text "124", so the number 124 must miss it and only the
        // text finds it.
        IndexedPack textId = modrinthProject();
        textId.projectId = QString("124");
        QVERIFY(Packwiz::V1::updateModIndex(
            m_index, Packwiz::V1::createModFormat(m_index, textId, modrinthVersion(), platforms()), platforms()));
        QVERIFY(!Packwiz::V1::getIndexForMod(m_index, QVariant(124), platforms()).isValid());
        // A record found by id takes its slug from the file name, suffix included, so it is
        // "abc.pw.toml" and not "abc" as after a lookup by slug.
        QCOMPARE(Packwiz::V1::getIndexForMod(m_index, QVariant(QString("124")), platforms()).slug,
                 QString("abc.pw.toml"));
    }

    // Has a second, unrelated TOML parser read both kinds of record, in case toml++ accepts
    // something that other readers do not.
    void readableByPythonTomllib()
    {
        const QString python = QStandardPaths::findExecutable("python3");
        if (python.isEmpty())
            QSKIP("python3 is not installed");
        QVERIFY(Packwiz::V1::updateModIndex(
            m_index, Packwiz::V1::createModFormat(m_index, modrinthProject(), modrinthVersion(), platforms()),
            platforms()));
        QVERIFY(Packwiz::V1::updateModIndex(
            m_index, Packwiz::V1::createModFormat(m_index, curseforgeProject(), curseforgeVersion(), platforms()),
            platforms()));
        // The script starts at column zero because Python treats leading blanks as indentation and
        // would reject it otherwise. Comparing whole dictionaries for the CurseForge file also
        // catches surplus keys in its download and update tables.
        const char* script = R"(
import sys, tomllib
m = tomllib.load(open(sys.argv[1], 'rb'))
c = tomllib.load(open(sys.argv[2], 'rb'))
assert m['download']['mode'] == 'url'
assert isinstance(m['update']['modrinth']['mod-id'], str)
assert isinstance(m['update']['modrinth']['version'], str)
assert m['x-tavrolauncher-loaders'] == ['quilt', 'fabric']
assert m['x-tavrolauncher-mc-versions'] == ['1.19.2', '1.20.1']
assert c['download'] == {'mode': 'metadata:curseforge', 'url': '', 'hash-format': 'sha1', 'hash': 'cafe'}
assert c['update']['curseforge'] == {'file-id': 4567, 'project-id': 123}
print('ok')
)";
        QProcess process;
        // With -c, the arguments after the script become sys.argv[1] and sys.argv[2], so the
        // Modrinth file has to come first.
        process.start(python, {"-c", script, m_index.filePath("abc.pw.toml"), m_index.filePath("cf-mod.pw.toml")});
        QVERIFY(process.waitForFinished(30000));
        // A failed assert prints its traceback to standard error. Comparing that stream first puts
        // the reason into the test's report, where a missing "ok" would say little.
        QCOMPARE(process.readAllStandardError(), QByteArray());
        QCOMPARE(process.readAllStandardOutput().trimmed(), QByteArray("ok"));
    }

    // The suffix is added unless the slug already ends in it, and that check respects letter case:
    // "abc.PW.TOML" does not count as suffixed and becomes "abc.PW.TOML.pw.toml".
    void fileNames_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("slug") << "abc"
                              << "abc.pw.toml";
        QTest::newRow("file name") << "abc.pw.toml"
                                   << "abc.pw.toml";
        QTest::newRow("suffix in other case") << "abc.PW.TOML"
                                              << "abc.PW.TOML.pw.toml";
    }
    // Writing, reading and deleting must all turn a slug into the same file name; otherwise a
    // record could be written that is never found or removed again.
    void fileNames()
    {
        QFETCH(QString, slug);
        QFETCH(QString, fileName);
        Mod mod = Packwiz::V1::createModFormat(m_index, modrinthProject(), modrinthVersion(), platforms());
        mod.slug = slug;
        QVERIFY(Packwiz::V1::updateModIndex(m_index, mod, platforms()));
        QCOMPARE(m_index.entryList(QDir::Files), QStringList{fileName});
        QCOMPARE(Packwiz::V1::getIndexForMod(m_index, slug, platforms()).slug, slug);
        Packwiz::V1::deleteModIndex(m_index, slug);
        QVERIFY(m_index.isEmpty());
    }

    // Slugs become file names, so one with a separator, a parent step or a control character could
    // reach a file elsewhere or make an unusable name.
    void namesOutsideTheFolderAreRefused_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::newRow("climbing") << "../victim";
        QTest::newRow("sub-folder") << "a/b";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("control character") << QString("a\nb");
    }
    void namesOutsideTheFolderAreRefused()
    {
        QFETCH(QString, slug);
        // Places real files where two of the slugs would lead if they were simply joined to the
        // folder: "../victim" reaches this one and "a/b" the next. A missing refusal then shows as
        // a read that succeeds or a file that changes or vanishes.
        writeFile(m_dir->filePath("victim.pw.toml"), modrinthFile({}));
        writeFile(m_index.filePath("a/b.pw.toml"), modrinthFile({}));
        // Both files were written with the same content, so this one copy serves for both
        // comparisons below.
        const QByteArray victim = readFile(m_dir->filePath("victim.pw.toml"));
        Mod mod = Packwiz::V1::createModFormat(m_index, modrinthProject(), modrinthVersion(), platforms());
        mod.slug = slug;

        QVERIFY(!Packwiz::V1::updateModIndex(m_index, mod, platforms()));
        QVERIFY(!Packwiz::V1::getIndexForMod(m_index, slug, platforms()).isValid());
        Packwiz::V1::deleteModIndex(m_index, slug);
        QCOMPARE(readFile(m_dir->filePath("victim.pw.toml")), victim);
        QCOMPARE(readFile(m_index.filePath("a/b.pw.toml")), victim);
        // Lists files directly in the index folder. The sub-folder "a" does not count, so an empty
        // list means that no record was written under some altered name.
        QCOMPARE(m_index.entryList(QDir::Files), QStringList());
    }

    // Lookup and deletion ignore letter case in the name, while a write leaves the record under
    // exactly the case of its slug.
    void otherLetterCaseIsFoundAndRenamedOnWrite()
    {
        writeFile(m_index.filePath("Abc.pw.toml"), modrinthFile({}));
        // "P" is the id in the handmade file, which proves that "Abc.pw.toml" was the file read.
        QCOMPARE(Packwiz::V1::getIndexForMod(m_index, QString("abc"), platforms()).projectId, QVariant(QString("P")));

        const Mod mod = Packwiz::V1::createModFormat(m_index, modrinthProject(), modrinthVersion(), platforms());
        QVERIFY(Packwiz::V1::updateModIndex(m_index, mod, platforms()));
        // One file must remain. If the old spelling stayed beside the new one, the mod would have
        // two records that disagree.
        QCOMPARE(m_index.entryList(QDir::Files), QStringList{"abc.pw.toml"});
        QCOMPARE(Packwiz::V1::getIndexForMod(m_index, QString("abc"), platforms()).projectId, mod.projectId);

        // Renamed behind the helpers' back, so the deletion has to find "ABC.pw.toml" from the
        // slug "abc", and must not report it as missing.
        QFile::rename(m_index.filePath("abc.pw.toml"), m_index.filePath("ABC.pw.toml"));
        LogCapture log;
        Packwiz::V1::deleteModIndex(m_index, "abc");
        QVERIFY(m_index.isEmpty());
        QVERIFY(!log.contains("non-existent"));
    }

    // A run of writes gives each record the outcome a single write would, in order, across more than one batch.
    void runOfWritesActsAsSingleWrites()
    {
        writeFile(m_index.filePath("Cased.pw.toml"), modrinthFile({}));
        // Goes past the largest batch by 44 so that at least two batches are needed, whatever that
        // limit is.
        const int count = int(StagedBatch::largestBatch()) + 44;
        QList<Mod> mods;
        for (int i = 0; i < count; ++i) {
            Mod mod = Packwiz::V1::createModFormat(m_index, modrinthProject(), modrinthVersion(), platforms());
            mod.slug = QString("mod-%1").arg(i);
            mod.projectId = QString("P%1").arg(i);
            mods.append(mod);
        }
        // With a largest batch of B, count is B + 44, which puts cased at B + 24 and laterBatch at
        // B + 34. Both are past the first batch even though record 10 drops out of it. Record 30
        // shares its batch with record 7, whose slug it takes.
        const int cased = count - 20, laterBatch = count - 10, sameBatch = 30;
        // An empty slug makes this record invalid. Its failure must be reported at index 10 and
        // must not stop or shift the other results.
        mods[10].slug.clear();
        mods[cased].slug = "cased";
        mods[laterBatch].slug = "mod-5";
        mods[laterBatch].filename = "later.jar";
        mods[sameBatch].slug = "mod-7";
        mods[sameBatch].filename = "within.jar";

        LogCapture log;
        const QList<bool> results = Packwiz::V1::updateModIndexes(m_index, mods, platforms());
        QCOMPARE(results.size(), mods.size());
        // Records 5 and 7 are replaced later in the run but still count as written, just as they
        // would after single writes.
        QCOMPARE(results.count(false), 1);
        QVERIFY(!results.at(10));
        QVERIFY(log.contains("Tried to update metadata of an invalid mod!", QtCriticalMsg));

        // Record 10 writes no file, and the laterBatch and sameBatch records land in mod-5 and
        // mod-7, which the loop already lists. That leaves count - 4 names plus "cased.pw.toml".
        QStringList expected;
        for (int i = 0; i < count; ++i) {
            if (i != 10 && i != cased && i != laterBatch && i != sameBatch)
                expected << QString("mod-%1.pw.toml").arg(i);
        }
        expected << "cased.pw.toml";
        // The folder is listed by name, so the expected names need text order too, in which
        // "mod-11" comes before "mod-2".
        expected.sort();
        // The file under other letter case gave way, and no temporary file is left behind.
        QCOMPARE(m_index.entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
        // The last record of the run shows that the final, partly filled batch was written as
        // well.
        QCOMPARE(Packwiz::V1::getIndexForMod(m_index, QString("mod-%1").arg(count - 1), platforms()).projectId,
                 QVariant(QString("P%1").arg(count - 1)));
        QCOMPARE(Packwiz::V1::getIndexForMod(m_index, QString("cased"), platforms()).projectId,
                 QVariant(QString("P%1").arg(cased)));
        // Two records of one slug, in two batches and in one: the later one stands.
        QCOMPARE(Packwiz::V1::getIndexForMod(m_index, QString("mod-5"), platforms()).filename, QString("later.jar"));
        QCOMPARE(Packwiz::V1::getIndexForMod(m_index, QString("mod-7"), platforms()).filename, QString("within.jar"));
    }

    // Names that differ only in letter case, in one run: each record replaces the one before it, as single writes
    // would, whatever stood on disk before.
    void caseVariantsInOneRunActAsSingleWrites_data()
    {
        // An empty onDisk means that the folder holds no record before the run.
        QTest::addColumn<QString>("onDisk");
        QTest::addColumn<QStringList>("slugs");
        QTest::newRow("nothing before") << QString() << QStringList{"Foo", "foo"};
        QTest::newRow("the later name before") << QString("foo.pw.toml") << QStringList{"Foo", "foo"};
        QTest::newRow("the earlier name before") << QString("Foo.pw.toml") << QStringList{"Foo", "foo"};
        // Comes back to its first spelling, so a name that was already replaced within the run has
        // to be written again. The record left must be the fourth one, with id "P3".
        QTest::newRow("three variants") << QString() << QStringList{"foo", "FOO", "Foo", "foo"};
    }
    void caseVariantsInOneRunActAsSingleWrites()
    {
        QFETCH(QString, onDisk);
        QFETCH(QStringList, slugs);
        if (!onDisk.isEmpty())
            writeFile(m_index.filePath(onDisk), modrinthFile({}));
        QList<Mod> mods;
        for (qsizetype i = 0; i < slugs.size(); ++i) {
            Mod mod = Packwiz::V1::createModFormat(m_index, modrinthProject(), modrinthVersion(), platforms());
            mod.slug = slugs.at(i);
            mod.projectId = QString("P%1").arg(i);
            mods.append(mod);
        }
        const QList<bool> results = Packwiz::V1::updateModIndexes(m_index, mods, platforms());
        // Every write reports success, including those whose file a later record of the run has
        // replaced.
        QCOMPARE(results, QList<bool>(slugs.size(), true));
        // Hidden files are listed too, so a leftover temporary file would show up beside the one
        // record in the last slug's spelling.
        QCOMPARE(m_index.entryList(QDir::Files | QDir::Hidden), QStringList{slugs.last() + ".pw.toml"});
        QCOMPARE(Packwiz::V1::getIndexForMod(m_index, slugs.last(), platforms()).projectId,
                 QVariant(QString("P%1").arg(slugs.size() - 1)));
    }

    // A missing record is an error in the log when read, but deleting it yields just one line and
    // does no harm.
    void missingFiles()
    {
        LogCapture log;
        QVERIFY(!Packwiz::V1::getIndexForMod(m_index, QString("nothing"), platforms()).isValid());
        QVERIFY(log.contains("Could not find a match for a valid metadata file!", QtCriticalMsg));
        QVERIFY(log.contains("nothing.pw.toml", QtCriticalMsg));
        // Cleared so that the exact comparison below covers the lines of the deletion alone.
        log.clear();
        Packwiz::V1::deleteModIndex(m_index, "nothing");
        QCOMPARE(log.lines(), QStringList{"Tried to delete non-existent mod metadata for nothing!"});
    }

    // Two different refusals are told apart by their message. A record without a slug or with a
    // null project id is invalid as a whole; an id that is present but empty, or 0 for CurseForge,
    // is found out as missing information for a named file.
    void refusedRecordsLeaveTheOldFile_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        const QString missing = "Did not write file abc.pw.toml because missing information!";
        const QString invalid = "Tried to update metadata of an invalid mod!";
        QTest::newRow("empty Modrinth version id") << "modrinth"
                                                   << "no file id" << missing;
        QTest::newRow("empty Modrinth project id") << "modrinth"
                                                   << "empty project id" << missing;
        QTest::newRow("CurseForge file id 0") << "curseforge"
                                              << "no file id" << missing;
        QTest::newRow("CurseForge project id 0") << "curseforge"
                                                 << "empty project id" << missing;
        QTest::newRow("no project id") << "modrinth"
                                       << "null project id" << invalid;
        QTest::newRow("no slug") << "modrinth"
                                 << "no slug" << invalid;
    }
    void refusedRecordsLeaveTheOldFile()
    {
        QFETCH(QString, provider);
        QFETCH(QString, change);
        QFETCH(QString, message);
        // The TOML comment marks the old content. A byte-for-byte comparison later would notice
        // even a rewrite that kept the same values.
        const QByteArray old = modrinthFile("# earlier");
        writeFile(m_index.filePath("abc.pw.toml"), old);
        Mod mod = provider == "modrinth"
                      ? Packwiz::V1::createModFormat(m_index, modrinthProject(), modrinthVersion(), platforms())
                      : Packwiz::V1::createModFormat(m_index, curseforgeProject(), curseforgeVersion(), platforms());
        // The CurseForge sample has the slug "cf-mod"; setting "abc" aims it at the existing file,
        // so that there is something to lose.
        mod.slug = change == "no slug" ? QString() : QString("abc");
        // QVariant(QString()) is a valid variant that holds an empty text, unlike the QVariant()
        // used for the null project id. That difference decides which of the two messages is
        // expected.
        if (change == "no file id")
            mod.fileId = provider == "modrinth" ? QVariant(QString()) : QVariant(0);
        if (change == "empty project id")
            mod.projectId = provider == "modrinth" ? QVariant(QString()) : QVariant(0);
        if (change == "null project id")
            mod.projectId = QVariant();

        LogCapture log;
        QVERIFY(!Packwiz::V1::updateModIndex(m_index, mod, platforms()));
        QVERIFY(log.contains(message, QtCriticalMsg));
        QCOMPARE(readFile(m_index.filePath("abc.pw.toml")), old);
        QCOMPARE(m_index.entryList(QDir::Files | QDir::Hidden), QStringList{"abc.pw.toml"});
    }

    void failedWriteLeavesTheOldFile()
    {
        // The super-user may write regardless of the permission bits, so the write would succeed
        // and the test would prove nothing.
        if (::geteuid() == 0)
            QSKIP("a read-only folder does not stop the super-user");
        const QByteArray old = modrinthFile("# earlier");
        writeFile(m_index.filePath("abc.pw.toml"), old);
        // Without write permission on the folder, no file in it can be created, replaced or
        // removed. The execute bit stays so that the files inside can still be reached.
        QFile::setPermissions(m_index.path(), QFile::ReadOwner | QFile::ExeOwner);
        const bool written = Packwiz::V1::updateModIndex(
            m_index, Packwiz::V1::createModFormat(m_index, modrinthProject(), modrinthVersion(), platforms()),
            platforms());
        // Restored before the first check, because a failing QVERIFY leaves the function at once
        // and the temporary folder could then not be emptied.
        QFile::setPermissions(m_index.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!written);
        QCOMPARE(readFile(m_index.filePath("abc.pw.toml")), old);
    }

    // A plain file sits at the path of the index folder, so the folder cannot be created. The
    // write must fail with a message and leave that file as it was.
    void indexFolderBlockedByAFile()
    {
        writeFile(m_index.path(), "not a folder");
        LogCapture log;
        QVERIFY(!Packwiz::V1::updateModIndex(
            m_index, Packwiz::V1::createModFormat(m_index, modrinthProject(), modrinthVersion(), platforms()),
            platforms()));
        QVERIFY(log.contains("Could not open file", QtCriticalMsg));
        QCOMPARE(readFile(m_index.path()), QByteArray("not a folder"));
    }

    // Each row gives a file, whether it counts as a record, and one field to compare. Rows that
    // are not valid leave the field empty, since nothing further is compared for them. In general,
    // a wrong value falls back to a default, while a missing download table or known provider
    // rejects the record.
    void lenientReads_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        const QByteArray download =
            "[download]\nmode = \"metadata:curseforge\"\nurl = \"\"\nhash-format = \"sha1\"\n"
            "hash = \"ab\"\n";
        // The file id is inserted without quotes, so the row itself decides its TOML type: 12.5 is
        // a float, true a boolean and "12" with its own quotes a string.
        auto curseforge = [&](const QByteArray& fileId) {
            return modrinthFile({}, download + "[update.curseforge]\nproject-id = 9\nfile-id = " + fileId + "\n");
        };
        // 3000000000 is above 2147483647, the largest 32-bit signed integer, and has to become 0
        // instead of wrapping to some other id.
        QTest::newRow("file id out of range") << curseforge("3000000000") << true << "fileId" << QVariant(0);
        QTest::newRow("whole floating file id") << curseforge("12.0") << true << "fileId" << QVariant(12);
        QTest::newRow("fractional file id") << curseforge("12.5") << true << "fileId" << QVariant(0);
        QTest::newRow("boolean file id") << curseforge("true") << true << "fileId" << QVariant(1);
        QTest::newRow("text file id") << curseforge("\"12\"") << true << "fileId" << QVariant(0);
        // The missing id reads as an empty text, not as a null variant, and the record stays
        // valid.
        QTest::newRow("no mod-id is still set") << modrinthFile({}, download + "[update.modrinth]\nversion = \"V\"\n")
                                                << true << "projectId" << QVariant(QString());
        // With both tables present the CurseForge one wins, so the project id is the number 9 and
        // not "P".
        QTest::newRow("both providers read as CurseForge")
            << modrinthFile({}, download +
                                    "[update.modrinth]\nmod-id = \"P\"\nversion = \"V\"\n"
                                    "[update.curseforge]\nproject-id = 9\nfile-id = 10\n")
            << true << "projectId" << QVariant(9);
        QTest::newRow("no download table")
            << modrinthFile({}, "[update.modrinth]\nmod-id = \"P\"\nversion = \"V\"\n") << false << "" << QVariant();
        // The key exists but holds a number, which must be treated like a missing table.
        QTest::newRow("download is no table")
            << modrinthFile("download = 3", "[update.modrinth]\nmod-id = \"P\"\n") << false << "" << QVariant();
        QTest::newRow("no provider") << modrinthFile({}, download + "[update.other]\nid = 1\n") << false << ""
                                     << QVariant();
        QTest::newRow("no update table") << modrinthFile({}, download) << false << "" << QVariant();
        QTest::newRow("not TOML") << QByteArray("name = = 3") << false << "" << QVariant();
        QTest::newRow("no side") << modrinthFile({}) << true << "side" << QVariant(int(Side::Both));
        // Empty or unrecognised sides mean both sides, the same as no side at all. The names are
        // matched by exact case, so "CLIENT" is not recognised.
        QTest::newRow("empty side") << modrinthFile("side = \"\"") << true << "side" << QVariant(int(Side::Both));
        QTest::newRow("side in capitals")
            << modrinthFile("side = \"CLIENT\"") << true << "side" << QVariant(int(Side::Both));
        // The empty text and the number 7 are dropped, the duplicate is removed and the rest is
        // sorted, which leaves "1.19.2" and "1.20.1".
        QTest::newRow("game versions") << modrinthFile(
                                              "x-tavrolauncher-mc-versions = [\"1.20.1\", \"\", \"1.19.2\", "
                                              "\"1.20.1\", 7]")
                                       << true << "mcVersions" << QVariant(QStringList{"1.19.2", "1.20.1"});
        // Unknown names, numbers and the wrongly cased "Forge" are skipped one by one; "fabric"
        // and "neoforge" around them still count.
        QTest::newRow("loaders with strangers")
            << modrinthFile("x-tavrolauncher-loaders = [\"fabric\", 3, \"datapack\", \"Forge\", \"neoforge\"]") << true
            << "loaders" << QVariant(int(Fabric | NeoForge));
        QTest::newRow("release type of another type")
            << modrinthFile("x-tavrolauncher-release-type = 1") << true << "releaseType" << QVariant(0);
        QTest::newRow("dependency elements that are not tables")
            << modrinthFile("x-tavrolauncher-dependencies = [1, {addonId = \"d\", type = \"required\"}, \"x\"]") << true
            << "dependencies" << QVariant(QStringList{"d REQUIRED"});
        // The numeric addonId is not text and reads as empty, which explains the leading blank:
        // empty id, blank, "UNKNOWN", blank, "v". The dependency is kept despite its unknown type.
        QTest::newRow("dependency of unknown type")
            << modrinthFile("x-tavrolauncher-dependencies = [{addonId = 5, type = \"needed\", version = \"v\"}]")
            << true << "dependencies" << QVariant(QStringList{" UNKNOWN v"});
    }
    void lenientReads()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, valid);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        writeFile(m_index.filePath("x.pw.toml"), content);
        const Mod mod = Packwiz::V1::getIndexForMod(m_index, QString("x"), platforms());
        QCOMPARE(mod.isValid(), valid);
        // A rejected file must give an empty record, not one filled halfway: even the name, which
        // most of these files do contain, has to be blank.
        if (!valid) {
            QVERIFY(mod.name.isEmpty());
            return;
        }
        QCOMPARE(mod.name, QString("N"));
        QVariant actual;
        // A field name that matches no branch leaves actual as a null variant, so a misspelt row
        // fails the comparison instead of passing unnoticed.
        if (field == "fileId")
            actual = mod.fileId;
        else if (field == "projectId")
            actual = mod.projectId;
        else if (field == "side")
            actual = int(mod.side);
        else if (field == "mcVersions")
            actual = mod.mcVersions;
        else if (field == "loaders")
            actual = int(mod.loaders);
        else if (field == "releaseType")
            actual = int(mod.releaseType.type());
        else if (field == "dependencies") {
            // Flattens each dependency to "id TYPE", with " version" added when there is one, so
            // that a whole list fits the single expected variant.
            QStringList dependencies;
            for (const Dependency& dependency : mod.dependencies)
                dependencies << dependency.projectId.toString() + " " + DependencyTypeUtils::toString(dependency.type) +
                                    (dependency.versionId.isEmpty() ? "" : " " + dependency.versionId);
            actual = dependencies;
        }
        QCOMPARE(actual, expected);
    }

    // A syntax error gives an invalid record plus warnings that name the file and the parser's
    // reason, so a user can find the broken file.
    void unreadableFileIsReported()
    {
        writeFile(m_index.filePath("x.pw.toml"), "name = = 3");
        LogCapture log;
        QVERIFY(!Packwiz::V1::getIndexForMod(m_index, QString("x"), platforms()).isValid());
        QVERIFY(log.contains("Could not open file x.pw.toml!", QtWarningMsg));
        QVERIFY(log.contains("Reason:", QtWarningMsg));
    }

    // A lookup by id has to search the folder. The steps check that the answers stay right while
    // results are remembered, after writes and deletions through the helpers and after changes
    // from outside.
    void lookUpByIdFollowsTheFolder()
    {
        // The index folder does not exist yet; the search must simply find nothing.
        QVERIFY(!Packwiz::V1::getIndexForMod(m_index, QVariant(QString("AANobbMI")), platforms()).isValid());
        // This file cannot be parsed and must not stop the search from reaching the records after
        // it.
        writeFile(m_index.filePath("broken.pw.toml"), "name = = 3");
        writeFile(m_index.filePath("other.pw.toml"), modrinthFile({}));
        writeFile(m_index.filePath("other"), modrinthFile({}, "[download]\n[update.modrinth]\nmod-id = \"P\"\n"));

        LogCapture log;
        QVERIFY(!Packwiz::V1::getIndexForMod(m_index, QVariant(QString("AANobbMI")), platforms()).isValid());
        QCOMPARE(log.lines().filter("Could not open file broken.pw.toml!").size(), 1);
        // A file without the suffix is no record, though it sorts first.
        QCOMPARE(Packwiz::V1::getIndexForMod(m_index, QVariant(QString("P")), platforms()).slug,
                 QString("other.pw.toml"));

        // The folder has been searched by now, so this new record must be picked up in spite of
        // what is remembered from that search.
        const Mod mod = Packwiz::V1::createModFormat(m_index, modrinthProject(), modrinthVersion(), platforms());
        QVERIFY(Packwiz::V1::updateModIndex(m_index, mod, platforms()));
        QCOMPARE(Packwiz::V1::getIndexForMod(m_index, QVariant(QString("AANobbMI")), platforms()).filename,
                 QString("abc-1.0.jar"));
        // Files that did not change are not read again.
        QCOMPARE(log.lines().filter("Could not open file broken.pw.toml!").size(), 1);

        // Same slug and project id, but other contents: the next lookup must return the new file
        // name and not the remembered one.
        Mod changed = mod;
        changed.filename = "abc-2.0.jar";
        changed.fileId = QString("v2Id");
        QVERIFY(Packwiz::V1::updateModIndex(m_index, changed, platforms()));
        QCOMPARE(Packwiz::V1::getIndexForMod(m_index, QVariant(QString("AANobbMI")), platforms()).filename,
                 QString("abc-2.0.jar"));

        // Someone else rewrites the file with another project.
        writeFile(m_index.filePath("abc.pw.toml"), modrinthFile("# a longer file than before"));
        // The old id must be forgotten once its file holds another project. Two records now have
        // the id "P", and the one first by name, "abc.pw.toml", is returned.
        QVERIFY(!Packwiz::V1::getIndexForMod(m_index, QVariant(QString("AANobbMI")), platforms()).isValid());
        QCOMPARE(Packwiz::V1::getIndexForMod(m_index, QVariant(QString("P")), platforms()).slug,
                 QString("abc.pw.toml"));

        // With the first match deleted, the search has to move on to the other record of the same
        // id.
        Packwiz::V1::deleteModIndex(m_index, "abc");
        QCOMPARE(Packwiz::V1::getIndexForMod(m_index, QVariant(QString("P")), platforms()).slug,
                 QString("other.pw.toml"));
        // A null id matches no record, even with files present in the folder.
        QVERIFY(!Packwiz::V1::getIndexForMod(m_index, QVariant(), platforms()).isValid());
    }

private:
    // Optional so that init() can build a new folder in place; the destructor of QTemporaryDir
    // deletes the old one. The last folder goes away with the test object.
    std::optional<QTemporaryDir> m_dir;
    // Path of the index folder inside m_dir. It is set anew by init() together with m_dir and
    // would otherwise point into a deleted folder.
    QDir m_index;
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file:
// its generated code has to be compiled where the class is visible.
QUILL_TEST(PackwizTest)
#include "PackwizTest.moc"
