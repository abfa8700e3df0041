/*
 * Builds small jars and folders on disk, lets ModUtils read them and compares what was recognised.
 * Most tests are tables whose rows go through outcome(), which boils a mod down to its id and
 * version, so the expected text shows at once which descriptor won. The order of entries in a jar
 * is part of the input, as jars are read from front to back. The last tests run the same reading
 * through LocalModParseTask and look at how the task ends.
 */
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "ArchiveFixture.h"
#include "FixtureRecord.h"
#include "LogCapture.h"
#include "TestRegistry.h"
#include "resources/LocalModParseTask.h"
#include "resources/Mod.h"
#include "resources/ModUtils.h"
#include "util/MainThreadCheck.h"

using ArchiveFixture::file;
using Entries = QList<ArchiveFixture::Entry>;
// Lets a list of entries be a column of a data table. The macro has to stand outside any namespace
// and before the first use of the type.
Q_DECLARE_METATYPE(Entries)

namespace {
// Forge puts the jar's version in place of ${file.jarVersion}, so the id is known from this file
// but the version only from the manifest.
const QByteArray s_placeholderToml("[[mods]]\nmodId=\"forged\"\nversion=\"${file.jarVersion}\"\n");
const QByteArray s_fabric("{\"schemaVersion\":1,\"id\":\"fabricated\",\"version\":\"3\"}");
// The lines end in CR LF and another attribute follows, so the version must be cut at the line's
// end: 1.2.3, without the CR.
const QByteArray s_manifest("Manifest-Version: 1.0\r\nImplementation-Version: 1.2.3\r\nX: y\r\n");

// "id version", or "-" when nothing was recognised.
QString outcome(const QString& path)
{
    Mod mod = fixtureRecord<Mod>(path);
    // Recognised and readable are different things: a mod without id and version still gives a
    // single space, not "-".
    if (!ModUtils::process(mod, ModUtils::ProcessingLevel::Complete))
        return "-";
    return mod.details().mod_id + " " + mod.details().version;
}
}  // namespace

class ModUtilsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // These tests run the readers themselves, on the test thread, as the pool would.
        m_readersRunHere.emplace();
    }
    void cleanup() { m_readersRunHere.reset(); }

    void archive_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<QString>("expected");
        // The version sits in one entry and the id in another, and a jar may hold them in either
        // order. Both rows have to give the same result.
        QTest::newRow("placeholder, then manifest")
            << Entries{file("META-INF/mods.toml", s_placeholderToml), file("META-INF/MANIFEST.MF", s_manifest)}
            << "forged 1.2.3";
        QTest::newRow("manifest, then placeholder")
            << Entries{file("META-INF/MANIFEST.MF", s_manifest), file("META-INF/neoforge.mods.toml", s_placeholderToml)}
            << "forged 1.2.3";
        // A manifest that exists but names no usable version gives NONE. With no manifest at all,
        // further down, the placeholder stays as written.
        QTest::newRow("manifest without the line") << Entries{file("META-INF/mods.toml", s_placeholderToml),
                                                              file("META-INF/MANIFEST.MF", "Manifest-Version: 1\n")}
                                                   << "forged NONE";
        // This is the text of an unset Gradle property that ended up in the manifest, not a
        // version, so it must not be shown as one.
        QTest::newRow("manifest of an unset gradle property")
            << Entries{file("META-INF/mods.toml", s_placeholderToml),
                       file("META-INF/MANIFEST.MF", "Implementation-Version: task ':jar' property 'archiveVersion'\n")}
            << "forged NONE";
        QTest::newRow("lower-case attribute") << Entries{file("META-INF/MANIFEST.MF", "implementation-version: 4.5\n"),
                                                         file("META-INF/mods.toml", s_placeholderToml)}
                                              << "forged 4.5";
        QTest::newRow("placeholder without manifest stays")
            << Entries{file("META-INF/mods.toml", s_placeholderToml)} << "forged ${file.jarVersion}";
        // A toml whose version is still open does not settle the matter: a fabric.mod.json wins
        // over it, whether it comes after or before.
        QTest::newRow("placeholder, then fabric")
            << Entries{file("META-INF/mods.toml", s_placeholderToml), file("fabric.mod.json", s_fabric)}
            << "fabricated 3";
        QTest::newRow("fabric, then toml")
            << Entries{file("fabric.mod.json", s_fabric), file("META-INF/mods.toml", s_placeholderToml)}
            << "fabricated 3";
        // This toml has a version of its own, 2, so nothing is left open and the fabric descriptor
        // behind it is not considered.
        QTest::newRow("final toml ends the pass")
            << Entries{file("META-INF/mods.toml", "[[mods]]\nmodId=\"t\"\nversion=\"2\"\n"),
                       file("fabric.mod.json", s_fabric)}
            << "t 2";
        QTest::newRow("other letter case and sub-folder are no descriptors")
            << Entries{file("META-INF/Mods.toml", s_placeholderToml), file("sub/mcmod.info", "[{\"modid\":\"m\"}]")}
            << "-";
        // The prefix mod_ is dropped from the id, so mod_m is recorded as m.
        QTest::newRow("mcmod.info") << Entries{file("mcmod.info", "[{\"modid\":\"mod_m\",\"version\":\"1\"}]")}
                                    << "m 1";
        // Only the major number is given; the three missing parts count as 0, hence 1.0.0.0.
        QTest::newRow("forge itself") << Entries{file("forgeversion.properties", "forge.major.number=1\n")}
                                      << "Forge 1.0.0.0";
        QTest::newRow("quilt") << Entries{file(
                                      "quilt.mod.json",
                                      "{\"schema_version\":1,\"quilt_loader\":{\"id\":\"q\",\"version\":\"7\"}}")}
                               << "q 7";
        // The mappings file marks the jar as a nil mod, and the id comes from the name of the css
        // file: nilly.nilmod.css gives nilly. The nilloader one is passed over although it comes
        // first, and the open toml loses.
        QTest::newRow("nil mod, mappings first")
            << Entries{file("META-INF/mods.toml", s_placeholderToml), file("META-INF/nil/mappings.json", "{}"),
                       file("nilloader.nilmod.css", "x"), file("nilly.nilmod.css", "@nilmod { version: \"9\"; }")}
            << "nilly 9";
        QTest::newRow("nil mod, descriptor first") << Entries{file("nilly.nilmod.css", "@nilmod { version: \"9\"; }"),
                                                              file("META-INF/nil/mappings.json", "{}")}
                                                   << "nilly 9";
        QTest::newRow("fabric before the nil mod")
            << Entries{file("fabric.mod.json", s_fabric), file("META-INF/nil/mappings.json", "{}"),
                       file("nilly.nilmod.css", "")}
            << "fabricated 3";
        QTest::newRow("no descriptor") << Entries{file("a.class", "x")} << "-";
        // Not read, but the jar is still a mod: named after its file, without a version.
        QTest::newRow("oversized descriptor")
            << Entries{file("fabric.mod.json", QByteArray(int(ModUtils::maxDescriptorBytes) + 1, ' '))} << "mod ";
        // A descriptor too large to read must not wipe out what an earlier one has already given.
        QTest::newRow("oversized descriptor after a readable one")
            << Entries{file("fabric.mod.json", s_fabric),
                       file("quilt.mod.json", QByteArray(int(ModUtils::maxDescriptorBytes) + 1, ' '))}
            << "fabricated 3";
    }
    void archive()
    {
        QFETCH(Entries, entries);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // The name matters: the oversized row expects "mod", which can only come from this file
        // name.
        const QString jar = dir.filePath("mod.jar");
        QVERIFY(ArchiveFixture::write(jar, entries, "zip"));
        QCOMPARE(outcome(jar), expected);
        // validate() has to agree with process() on each row about whether the jar is a mod at
        // all.
        QCOMPARE(ModUtils::validate(QFileInfo(jar)), expected != "-");
    }

    // A jar that does not start with an entry (a self-extracting stub before it) cannot be walked front to
    // back; its central directory still finds the descriptor.
    void jarAfterAStubIsReadThroughItsDirectory()
    {
        QTemporaryDir dir;
        const QString zip = dir.filePath("plain.zip");
        QVERIFY(ArchiveFixture::write(zip, {file("a.class", "x"), file("fabric.mod.json", s_fabric)}, "zip"));
        QFile plain(zip);
        QVERIFY(plain.open(QIODevice::ReadOnly));
        QFile jar(dir.filePath("stub.jar"));
        QVERIFY(jar.open(QIODevice::WriteOnly));
        // The zip is copied unchanged, so the offsets in its directory are 4096 bytes short of the
        // real places and the reader has to make up for that.
        jar.write(QByteArray(4096, '#') + plain.readAll());
        // Closing writes out what is still buffered; the directory at the end would otherwise be
        // missing when the jar is read.
        jar.close();
        QCOMPARE(outcome(jar.fileName()), "fabricated 3");
    }

    // A descriptor that inflates far past the limit is never held whole; the jar stays a mod that says why it
    // has no details.
    void packedBombIsAModThatSaysSo()
    {
        QTemporaryDir dir;
        const QString jar = dir.filePath("bomb.jar");
        QVERIFY(ArchiveFixture::write(jar, {file("fabric.mod.json", QByteArray(64 * 1024 * 1024, ' '))}, "zip"));
        // Makes sure that the limit is applied to the unpacked size: the jar itself is under 1 MiB
        // while its descriptor inflates to 64 MiB.
        QVERIFY(QFileInfo(jar).size() < 1024 * 1024);
        Mod mod = fixtureRecord<Mod>(jar);
        QVERIFY(ModUtils::process(mod, ModUtils::ProcessingLevel::Quick));
        QVERIFY(mod.valid());
        QCOMPARE(mod.name(), QString("bomb"));
        QCOMPARE(mod.description(), QString("The descriptor fabric.mod.json is larger than 4 MiB and was not read."));
    }

    void litemod()
    {
        QTemporaryDir dir;
        const QString lite = dir.filePath("a.litemod");
        // The entry in the sub-folder comes first and is empty, so matching by file name alone
        // would lose "lite 5".
        QVERIFY(ArchiveFixture::write(
            lite, {file("x/litemod.json", "{}"), file("litemod.json", "{\"name\":\"lite\",\"version\":\"5\"}")},
            "zip"));
        QCOMPARE(outcome(lite), "lite 5");
        const QString without = dir.filePath("b.litemod");
        // For a .litemod only litemod.json counts; an mcmod.info that would do in a jar does not
        // make it a mod.
        QVERIFY(ArchiveFixture::write(without, {file("mcmod.info", "[{\"modid\":\"m\"}]")}, "zip"));
        QCOMPARE(outcome(without), "-");
    }

    void folder_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mcmod.info") << "mcmod.info" << QByteArray("[{\"modid\":\"f\",\"version\":\"1\"}]") << "f 1";
        QTest::newRow("empty mcmod.info") << "mcmod.info" << QByteArray() << "-";
        // A folder with an mcmod.info that has content is a mod even if the JSON cannot be read.
        // Id and version stay empty, which leaves only the space between them. An empty file is
        // not enough.
        QTest::newRow("unreadable json still recognised") << "mcmod.info" << QByteArray("nope") << " ";
        QTest::newRow("other descriptors do not count")
            << "fabric.mod.json" << QByteArray("{\"schemaVersion\":1,\"id\":\"x\"}") << "-";
    }
    void folder()
    {
        QFETCH(QString, entry);
        QFETCH(QByteArray, contents);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // The mod is the folder itself, so it gets a directory of its own inside the temporary
        // one.
        QVERIFY(QDir(dir.path()).mkdir("dev"));
        QFile descriptor(dir.filePath("dev/" + entry));
        QVERIFY(descriptor.open(QIODevice::WriteOnly));
        descriptor.write(contents);
        descriptor.close();
        QCOMPARE(outcome(dir.filePath("dev")), expected);
    }

    void plainFileIsRefused()
    {
        QTemporaryDir dir;
        QFile plain(dir.filePath("notes.txt"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("x");
        plain.close();
        LogCapture log;
        QCOMPARE(outcome(plain.fileName()), "-");
        QVERIFY(log.lines().join('\n').contains("Invalid type"));
        QVERIFY(log.lines().join('\n').contains("for mod parse task!"));
    }

    void parseTask_data()
    {
        QTest::addColumn<bool>("abort");
        QTest::newRow("runs") << false;
        QTest::newRow("aborted") << true;
    }
    void parseTask()
    {
        QFETCH(bool, abort);
        QTemporaryDir dir;
        const QString jar = dir.filePath("mod.jar");
        QVERIFY(ArchiveFixture::write(jar, {file("fabric.mod.json", s_fabric)}, "zip"));
        LocalModParseTask task(7, ResourceType::ZIPFILE, QFileInfo(jar));
        QSignalSpy succeeded(&task, &Task::succeeded);
        QSignalSpy aborted(&task, &Task::aborted);
        QSignalSpy finished(&task, &Task::finished);
        task.start();
        if (abort)
            QVERIFY(task.abort());
        // wait() notices only signals from here on, so the aborted row also shows that abort()
        // does not end the task on the spot.
        QVERIFY(finished.wait(10000));
        QCOMPARE(succeeded.size(), abort ? 0 : 1);
        QCOMPARE(aborted.size(), abort ? 1 : 0);
        QCOMPARE(task.token(), 7);
        // Holds for both rows: an abort changes how the task ends, but the details that were read
        // are still there.
        QCOMPARE(task.result()->details.mod_id, "fabricated");
    }
    void parseTaskOfNoModSucceedsEmpty()
    {
        QTemporaryDir dir;
        const QString jar = dir.filePath("plain.jar");
        QVERIFY(ArchiveFixture::write(jar, {file("a.class", "x")}, "zip"));
        LocalModParseTask task(1, ResourceType::ZIPFILE, QFileInfo(jar));
        QSignalSpy succeeded(&task, &Task::succeeded);
        task.start();
        QVERIFY(succeeded.wait(10000));
        // A jar without a descriptor is no failure of the task; callers tell it by the empty id.
        QVERIFY(task.result()->details.mod_id.isEmpty());
    }

private:
    // Held from init() to cleanup(), so it covers each test and each data row, but not the time
    // between them.
    std::optional<MainThreadCheck::AllowedHere> m_readersRunHere;
};

// The moc code for the Q_OBJECT class above has to follow in this same file.
QUILL_TEST(ModUtilsTest)
#include "ModUtilsTest.moc"
