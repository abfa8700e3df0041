/*
 * Drives World, and through it the level.dat reading, against small worlds and zip archives that
 * the tests write into one temporary directory. Most tests follow the same path: fixture helpers
 * lay out a folder or archive, a World is built from its QFileInfo, one operation such as install,
 * rename or destroy runs, and the result is read back from the disk as well as from the object.
 * Functions ending in _data fill a table, and Qt Test calls the function of the same name once per
 * row. The directory is the state the tests share; init() empties it before each run, so rows can
 * reuse the same names and need no order among themselves.
 */
#include <unistd.h>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "ArchiveFixture.h"
#include "ImmutableFolder.h"
#include "ScopedEnvironment.h"
#include "TestRegistry.h"
#include "WorldFixture.h"
#include "nbt/NbtIO.h"
#include "util/MainThreadCheck.h"
#include "worlds/LevelDat.h"
#include "worlds/World.h"

using namespace NbtBytes;
using namespace WorldFixture;

class WorldTest : public QObject
{
    Q_OBJECT
private:
    // The world list runs a world's installs, renames and removals on the pool; here the test is their caller.
    MainThreadCheck::AllowedHere m_directCalls;
    // Lives as long as the test object, so its path stays the same throughout while the contents
    // are replaced between runs.
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // Qt Test calls this slot before each test function and again before each data row. Without it
    // a row would find the previous row's output: a second install of "My World", for instance,
    // would find that name taken and land in "My World(1)".
    void init()
    {
        // removeRecursively() takes the directory itself away too, so it has to be made again
        // before a test writes into it.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    // Rows cover how single tags are chosen or passed over, then files that make the world
    // invalid. A tag of the wrong type counts as absent and does not make the world invalid.
    void readsLevelDat_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("gameType");
        QTest::addColumn<bool>("lastPlayedIsFolderTime");
        QTest::addColumn<qint64>("seed");
        QTest::newRow("creative") << levelDat(dataMembers("My World")) << true << "My World"
                                  << "Creative" << false << qint64(42);
        QTest::newRow("game type 7") << levelDat(dataMembers("W", 1700000000000, 7)) << true << "W"
                                     << "Unknown (7)" << false << qint64(42);
        // In NBT, type 1 is a byte, so this is GameType stored as the byte 1 where an int is
        // looked for. The expected result is "Undefined", not the mode that 1 would stand for.
        // With no LastPlayed and no seed either, the time falls back to the folder's and the seed
        // to 0.
        QTest::newRow("game type as byte")
            << levelDat(stringTag("LevelName", "W") + named(1, "GameType") + QByteArray(1, 1)) << true << "W"
            << "Undefined" << true << qint64(0);
        // LastPlayed is a long in the format. The int 5 is not widened to 5 ms after the epoch;
        // the folder's time is used instead.
        QTest::newRow("last played as int")
            << levelDat(stringTag("LevelName", "W") + intTag("LastPlayed", 5)) << true << "W"
            << "Undefined" << true << qint64(0);
        QTest::newRow("no level name: the folder name") << levelDat(intTag("GameType", 0)) << true << "folder"
                                                        << "Survival" << true << qint64(0);
        // Both places hold a seed, 1 in RandomSeed and 99 in WorldGenSettings, so the expected 99
        // shows which one takes precedence.
        QTest::newRow("generation settings seed wins")
            << levelDat(stringTag("LevelName", "W") + longTag("RandomSeed", 1) +
                        compoundTag("WorldGenSettings", longTag("seed", 99)))
            << true << "W"
            << "Undefined" << true << qint64(99);
        // The tags are good and just the gzip layer is left out; that alone makes a world folder
        // invalid.
        QTest::newRow("uncompressed") << root(compoundTag("Data", dataMembers("W"))) << false << ""
                                      << "Undefined" << false << qint64(0);
        QTest::newRow("named root") << gzipped(root(compoundTag("Data", dataMembers("W")), "root")) << false << ""
                                    << "Undefined" << false << qint64(0);
        QTest::newRow("Data is no compound") << gzipped(root(intTag("Data", 1))) << false << ""
                                             << "Undefined" << false << qint64(0);
        // The content "folder" is a marker for the test body, which then makes a directory called
        // level.dat instead of writing these bytes to a file.
        QTest::newRow("a folder named level.dat") << QByteArray("folder") << false << ""
                                                  << "Undefined" << false << qint64(0);
        QTest::newRow("empty file") << QByteArray() << false << ""
                                    << "Undefined" << false << qint64(0);
    }
    void readsLevelDat()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, valid);
        QFETCH(QString, name);
        QFETCH(QString, gameType);
        QFETCH(bool, lastPlayedIsFolderTime);
        QFETCH(qint64, seed);
        if (file == "folder")
            QDir().mkpath(path("folder/level.dat"));
        else
            writeFile(path("folder/level.dat"), file);
        const World world{QFileInfo(path("folder"))};
        QCOMPARE(world.isValid(), valid);
        // For invalid rows the remaining columns are placeholders, so they are not compared.
        if (!valid)
            return;
        QCOMPARE(world.name(), name);
        // The translated and the log form are compared with the same text, which holds as long as
        // no translation is loaded in the test run.
        QCOMPARE(world.gameType().toTranslatedString(), gameType);
        QCOMPARE(world.gameType().toLogString(), gameType);
        QCOMPARE(world.seed(), seed);
        // The folder's time is read afresh here; it matches because nothing is written into the
        // folder after the World was built.
        if (lastPlayedIsFolderTime)
            QCOMPARE(world.lastPlayed(), QFileInfo(path("folder")).lastModified());
        else
            QCOMPARE(world.lastPlayed(), QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC));
    }

    // Covers a seed kept outside level.dat: the level.dat here has no seed at all, so -7 can only
    // come from the separate file. The negative value also shows that the seed stays signed.
    void seedFromTheGenerationSettingsFile()
    {
        writeFile(path("w/level.dat"), levelDat(stringTag("LevelName", "W")));
        writeFile(path("w/data/minecraft/world_gen_settings.dat"),
                  gzipped(root(compoundTag("data", longTag("seed", -7)))));
        QCOMPARE(World(QFileInfo(path("w"))).seed(), qint64(-7));
    }

    // The offset is the path inside the archive of the folder that holds level.dat, with a
    // trailing slash, and empty when level.dat lies at the root.
    void readsArchives_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("offset");
        QTest::addColumn<QString>("name");
        QTest::newRow("in a folder") << "Old.zip"
                                     << "Old/level.dat" << levelDat(dataMembers("My World")) << true << "Old/"
                                     << "My World";
        QTest::newRow("at the root") << "Root.zip"
                                     << "level.dat" << levelDat(dataMembers("R")) << true << ""
                                     << "R";
        // The entry is found whatever its case, while the offset keeps the folder's own spelling,
        // "W/".
        QTest::newRow("name in capitals") << "Caps.zip"
                                          << "W/LEVEL.DAT" << levelDat(dataMembers("C")) << true << "W/"
                                          << "C";
        // The leading "./" is dropped from the offset, so "./Old/level.dat" gives "Old/".
        QTest::newRow("a folder named from the current one")
            << "Dot.zip"
            << "./Old/level.dat" << levelDat(dataMembers("D")) << true << "Old/"
            << "D";
        // The content matches that of a good archive, so the suffix alone decides: ".ZIP" is not
        // taken as ".zip", and offset and name stay empty.
        QTest::newRow("suffix in capitals") << "Old.ZIP"
                                            << "Old/level.dat" << levelDat(dataMembers("X")) << false << ""
                                            << "";
        // An archive is valid once it has a level.dat entry, even one that cannot be read. This
        // differs from a world folder, where an uncompressed level.dat makes the world invalid.
        QTest::newRow("not gzip: valid, unnamed") << "Raw.zip"
                                                  << "level.dat" << QByteArray("plain") << true << ""
                                                  << "";
    }
    void readsArchives()
    {
        QFETCH(QString, archive);
        QFETCH(QString, entry);
        QFETCH(QByteArray, content);
        QFETCH(bool, valid);
        QFETCH(QString, offset);
        QFETCH(QString, name);
        QVERIFY(ArchiveFixture::write(path(archive), {ArchiveFixture::file(entry, content)}));
        const World world{QFileInfo(path(archive))};
        QCOMPARE(world.isValid(), valid);
        QCOMPARE(world.offsetPath(), offset);
        QCOMPARE(world.name(), name);
        // The folder name of an archive is its full file name with the suffix, and this holds for
        // the invalid row too.
        QCOMPARE(world.folderName(), archive);
    }

    // The world's folder is found by the names as the extraction places them: the whole world lands however
    // the archive spells them.
    void installsAnArchiveAsItsNamesArePlaced_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("from the current folder") << QStringList{"./Old/level.dat", "./Old/region/r.mca"};
        // "Old/x/../region/r.mca" comes down to "Old/region/r.mca", the same folder that
        // "./Old/level.dat" names. Comparing the raw prefixes would miss the region file and
        // install half a world.
        QTest::newRow("spelled two ways") << QStringList{"./Old/level.dat", "Old/x/../region/r.mca"};
    }
    void installsAnArchiveAsItsNamesArePlaced()
    {
        QFETCH(QStringList, names);
        QVERIFY(ArchiveFixture::write(path("Old.zip"),
                                      {ArchiveFixture::file(names.at(0), levelDat(dataMembers("My World"))),
                                       ArchiveFixture::file(names.at(1), "data")}));
        World world{QFileInfo(path("Old.zip"))};
        // No name is passed, so the target folder is taken from the level name, "My World", and
        // not from "Old" in the archive.
        QVERIFY(world.install(path("saves")));
        QVERIFY(QFileInfo(path("saves/My World/level.dat")).isFile());
        QCOMPARE(readFile(path("saves/My World/region/r.mca")), QByteArray("data"));
    }

    void installsAnArchiveBesideATakenName()
    {
        QVERIFY(ArchiveFixture::write(path("Old.zip"),
                                      {ArchiveFixture::file("Old/level.dat", levelDat(dataMembers("My World"))),
                                       ArchiveFixture::file("Old/region/r.mca", "data")}));
        // Takes the folder name first, so the install has to pick the next free one, "My
        // World(1)", instead of merging into the existing world.
        writeWorld(path("saves/My World"), "My World");
        World world{QFileInfo(path("Old.zip"))};
        QVERIFY(world.install(path("saves")));
        QVERIFY(QFileInfo(path("saves/My World(1)/level.dat")).isFile());
        QCOMPARE(readFile(path("saves/My World(1)/region/r.mca")), QByteArray("data"));
        // The contents of "Old/" belong directly in the new folder; a nested "Old" would mean the
        // offset had not been stripped.
        QVERIFY(!QFileInfo::exists(path("saves/My World(1)/Old")));
    }

    // The level name comes from the file's content and becomes a folder name, so it must stay a
    // single path component. Slashes turn into dashes: "w/../../evil" gives "w-..-..-evil". Names
    // that are empty or start with a dot give way to the archive's base name, "Pack" for Pack.zip.
    void installedFolderNames_data()
    {
        QTest::addColumn<QByteArray>("levelName");
        QTest::addColumn<QString>("folder");
        QTest::newRow("climbing name") << QByteArray("w/../../evil") << "w-..-..-evil";
        QTest::newRow("empty: the archive's name") << QByteArray() << "Pack";
        QTest::newRow("dot-led: the archive's name") << QByteArray("..") << "Pack";
    }
    void installedFolderNames()
    {
        QFETCH(QByteArray, levelName);
        QFETCH(QString, folder);
        QVERIFY(ArchiveFixture::write(path("Pack.zip"),
                                      {ArchiveFixture::file("level.dat", levelDat(dataMembers(levelName)))}));
        World world{QFileInfo(path("Pack.zip"))};
        // The target sits one level down on purpose. Taken literally, "w/../../evil" below a/saves
        // would resolve to a/evil, which the listing of "a" further down would show.
        QVERIFY(world.install(path("a/saves")));
        // Hidden entries are listed as well, so a leftover working folder with a leading dot would
        // also fail the comparison.
        QCOMPARE(QDir(path("a/saves")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{folder});
        QCOMPARE(QDir(path("a")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"saves"});
        QVERIFY(!QFileInfo::exists(path("evil")));
    }

    // A world needs no links: one that leads out, and one that stays inside the world, fail it alike.
    void aFailedExtractionLeavesNothing_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("a link leading out") << "/etc/passwd";
        QTest::newRow("a file link inside") << "a.txt";
        QTest::newRow("a folder link inside") << "region";
    }
    // The archive also carries regular files, so there is content that a half-done extraction
    // could leave in saves.
    void aFailedExtractionLeavesNothing()
    {
        QFETCH(QString, target);
        QVERIFY(ArchiveFixture::write(
            path("Bad.zip"),
            {ArchiveFixture::file("W/level.dat", levelDat(dataMembers("Bad"))), ArchiveFixture::file("W/a.txt", "a"),
             ArchiveFixture::file("W/region/r.mca", "r"), ArchiveFixture::symlink("W/link", target)}));
        World world{QFileInfo(path("Bad.zip"))};
        // The world reads as valid before the install, so the refusal comes from the extraction
        // and not from an unreadable level.dat.
        QVERIFY(world.isValid());
        QVERIFY(!world.install(path("saves")));
        // entryList() is also empty for a folder that does not exist, so it does not matter
        // whether saves was created.
        QCOMPARE(QDir(path("saves")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // The source directory is called "src" but its level name is "Source". Without a given name
    // the copy is called after the level name; a given name ends up both as the folder and as the
    // level name.
    void installsAFolderAndRenamesTheCopy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("levelName");
        QTest::newRow("no name") << ""
                                 << "Source"
                                 << "Source";
        QTest::newRow("same name") << "Source"
                                   << "Source"
                                   << "Source";
        QTest::newRow("new name") << "Copy"
                                  << "Copy"
                                  << "Copy";
    }
    void installsAFolderAndRenamesTheCopy()
    {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QFETCH(QString, levelName);
        writeWorld(path("elsewhere/src"), "Source");
        World world{QFileInfo(path("elsewhere/src"))};
        QVERIFY(world.install(path("saves"), name));
        const World copy{QFileInfo(path("saves/" + folder))};
        QVERIFY(copy.isValid());
        QCOMPARE(copy.name(), levelName);
        // The full list of folders is compared, so a copy left behind under "Source" after the
        // rename to "Copy" would fail.
        QCOMPARE(QDir(path("saves")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{folder});
    }

    // A dropped folder may hold links to any of the player's files: only what lies in the world is copied.
    void installingAFolderCopiesNothingThroughALinkLeadingOut()
    {
        writeWorld(path("elsewhere/src"), "Source");
        writeFile(path("elsewhere/secret.txt"), "secret");
        writeFile(path("elsewhere/src/data/real.dat"), "real");
        // A relative link is resolved from the folder it lies in: from elsewhere/src/data,
        // "../../secret.txt" is elsewhere/secret.txt, just outside the world. The second link
        // points to its neighbour real.dat and so stays inside.
        QVERIFY(QFile::link("../../secret.txt", path("elsewhere/src/data/leak.txt")));
        QVERIFY(QFile::link("real.dat", path("elsewhere/src/data/same.dat")));
        World world{QFileInfo(path("elsewhere/src"))};
        QVERIFY(world.install(path("saves")));
        QVERIFY(!QFileInfo::exists(path("saves/Source/data/leak.txt")));
        QCOMPARE(readFile(path("saves/Source/data/same.dat")), QByteArray("real"));
    }

    // The copy's files reach the disk before it is renamed or reported installed; one that cannot reach it is
    // no world in saves/.
    void installPutsTheCopyOnDiskBeforeItIsNamed_data()
    {
        QTest::addColumn<bool>("archive");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("syncs");
        QTest::newRow("folder") << false << "" << true;
        QTest::newRow("folder renamed") << false << "Copy" << true;
        QTest::newRow("archive") << true << "" << true;
        QTest::newRow("archive renamed") << true << "Copy" << true;
        QTest::newRow("folder, sync failed") << false << "Copy" << false;
        QTest::newRow("archive, sync failed") << true << "Copy" << false;
    }
    // Puts a callback in place of the sync step and records what the disk looks like when it runs.
    // Its return value plays the outcome of the sync, so a failing disk can be tested without one.
    void installPutsTheCopyOnDiskBeforeItIsNamed()
    {
        QFETCH(bool, archive);
        QFETCH(QString, name);
        QFETCH(bool, syncs);
        if (archive)
            QVERIFY(ArchiveFixture::write(path("elsewhere/w.zip"),
                                          {ArchiveFixture::file("W/level.dat", levelDat(dataMembers("Source"))),
                                           ArchiveFixture::file("W/region/r.0.0.mca", "region")}));
        else
            writeWorld(path("elsewhere/src"), "Source");
        World world{QFileInfo(path(archive ? "elsewhere/w.zip" : "elsewhere/src"))};
        const QDir saves(path("saves"));
        QStringList synced;
        QStringList worldsAtSync;
        // File names add up over calls while the folder listing is overwritten by the latest call.
        // A file handed over twice would therefore show up twice in synced and fail the
        // comparison.
        world.setCopiedFilesSync([&](const QStringList& files) {
            for (const QString& file : files)
                synced << saves.relativeFilePath(file);
            worldsAtSync = saves.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            return syncs;
        });
        // ignoreMessage() does more than silence the warning: Qt Test fails the test if the
        // message does not come. It is therefore set just for the case that logs it, a folder
        // whose sync failed.
        if (!syncs && !archive)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not put the copy of"));
        QCOMPARE(world.install(saves.path(), name), syncs);
        // The order in which files are handed over is not part of what is tested.
        synced.sort();
        QCOMPARE(synced, (QStringList{"Source/level.dat", "Source/region/r.0.0.mca"}));
        // Even in the rows asking for "Copy" the folder is still "Source" at this moment, which
        // proves that the rename comes after the sync.
        QCOMPARE(worldsAtSync, QStringList{"Source"});
        const QStringList after = saves.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // With the name "Copy" and a good sync this expects {"Copy"}, with no name {"Source"}, and
        // after a failed sync an empty list, so the copy has been removed again.
        QCOMPARE(after, syncs ? QStringList{name.isEmpty() ? "Source" : name} : QStringList{});
    }

    void renameChangesOnlyTheLevelName()
    {
        // "Other" lies beside Data, so the comparison also covers tags outside the compound that
        // the rename edits.
        const QByteArray before = root(compoundTag("Data", dataMembers("Old")) + intTag("Other", 5));
        writeFile(path("saves/Old/level.dat"), gzipped(before));
        World world{QFileInfo(path("saves/Old"))};
        QVERIFY(world.rename("Renamed"));
        QCOMPARE(world.name(), QStringLiteral("Renamed"));
        QByteArray after;
        // The unpacked bytes are compared, since the same content can be compressed to different
        // gzip bytes.
        QVERIFY(GZip::unzip(readFile(path("saves/Renamed/level.dat")), after));
        QByteArray expected = before;
        // The whole tag is replaced, not just the text, because an NBT string carries its length:
        // "Old" has 3 bytes and "Renamed" has 7.
        expected.replace(stringTag("LevelName", "Old"), stringTag("LevelName", "Renamed"));
        // Hex with spaces keeps the zero bytes readable in the failure message.
        QCOMPARE(after.toHex(' '), expected.toHex(' '));
        QVERIFY(!QFileInfo::exists(path("saves/Old")));
    }

    // A level.dat of a few KiB that would take gigabytes once made in full: the world still reads (the
    // list is never made for that) and the rename, which needs the whole tree, is refused without a change.
    void aLevelDatTooLargeToRewriteIsLeftAlone()
    {
        const qint32 items = 60'000'000;
        // Type 9 is a list. Its header gives element type 1, a byte, and the count, and then come
        // 60,000,000 zero bytes, which gzip shrinks to very little. Each element costs one byte in
        // the file but far more as a tag object in memory.
        const QByteArray file =
            levelDat(dataMembers("Old") + named(9, "huge") + QByteArray(1, 1) + i32(items) + QByteArray(items, '\0'));
        writeFile(path("saves/Old/level.dat"), file);
        World world{QFileInfo(path("saves/Old"))};
        QVERIFY(world.isValid());
        QCOMPARE(world.name(), QStringLiteral("Old"));
        // Listed with what keeps it from being renamed, and the refusal says why.
        QCOMPARE(world.problem(), QStringLiteral("This world's level.dat is too large for the launcher to rename it."));
        QVERIFY(!world.rename("New"));
        QCOMPARE(world.errorString(), QStringLiteral("Its level.dat is too large for the launcher to change."));
        // The file is compared byte for byte, so even a rewrite with equal content but different
        // compression would count as a change.
        QCOMPARE(readFile(path("saves/Old/level.dat")), file);
        QVERIFY(!QFileInfo::exists(path("saves/New")));
        // A copy is made, but it cannot take the new name either.
        QVERIFY(!world.install(path("copies"), "New"));
        // install() returns false here although a copy stays on disk under its old name. This flag
        // is how a caller tells that apart from a failure that left nothing behind.
        QVERIFY(world.keptUnrenamedCopy());
        QCOMPARE(world.errorString(), QStringLiteral("Its level.dat is too large for the launcher to change."));
        QVERIFY(QFileInfo::exists(path("copies/Old/level.dat")));

        // The counterpart: a world of ordinary size reports no problem.
        writeWorld(path("saves/Plain"), "Plain");
        QCOMPARE(World(QFileInfo(path("saves/Plain"))).problem(), QString());
    }

    void renameRefusals()
    {
        QVERIFY(ArchiveFixture::write(path("A.zip"), {ArchiveFixture::file("level.dat", levelDat(dataMembers("A")))}));
        World archive{QFileInfo(path("A.zip"))};
        QVERIFY(!archive.rename("B"));
        QCOMPARE(archive.errorString(), QStringLiteral("Only a world folder can be renamed."));
        // A new World reads the archive again, so this checks the file and not just what the first
        // object remembers.
        QCOMPARE(World(QFileInfo(path("A.zip"))).name(), QStringLiteral("A"));

        // A level.dat that cannot be replaced leaves the world and its folder as they were.
        writeWorld(path("saves/Locked"), "Locked");
        World locked{QFileInfo(path("saves/Locked"))};
        // An immutable folder takes no new file.
        ImmutableFolder immutable(path("saves/Locked"));
        // Without the immutable flag the write would go through and the rename would succeed, so
        // the refusal cannot be tested.
        if (!immutable.isImmutable())
            QSKIP("the folder cannot be made immutable here");
        // The result is kept and the folder released before anything is checked. A failing QVERIFY
        // returns from the function at once, and init() can only empty the directory if the folder
        // is no longer immutable.
        const bool refused = !locked.rename("Other");
        immutable.release();
        QVERIFY(refused);
        QCOMPARE(locked.errorString(), QStringLiteral("Its level.dat could not be written."));
        QVERIFY(QFileInfo::exists(path("saves/Locked")));
        QCOMPARE(World(QFileInfo(path("saves/Locked"))).name(), QStringLiteral("Locked"));
    }

    void destroyGoesToTheTrash()
    {
        QTemporaryDir dataHome;
        // The trash of the desktop standard lies below XDG_DATA_HOME, so this sends the world to a
        // temporary directory instead of the trash of whoever runs the tests. It must be set
        // before destroy() is called.
        ScopedEnvironment environment{{"XDG_DATA_HOME", QFile::encodeName(dataHome.path())}};
        writeWorld(path("saves/Gone"), "Gone");
        World world{QFileInfo(path("saves/Gone"))};
        QVERIFY(world.destroy());
        QVERIFY(!QFileInfo::exists(path("saves/Gone")));
        QVERIFY(QFileInfo(dataHome.filePath("Trash/files/Gone/level.dat")).isFile());

        // Nothing exists at this path, so the World is invalid and destroy() reports failure.
        World invalid{QFileInfo(path("saves/none"))};
        QVERIFY(!invalid.destroy());
    }

    // For a world that is itself a link, just the link goes: the folder it points to keeps its
    // files, and nothing is put in the trash.
    void destroyingALinkedWorldKeepsItsFiles()
    {
        QTemporaryDir dataHome;
        ScopedEnvironment environment{{"XDG_DATA_HOME", QFile::encodeName(dataHome.path())}};
        writeWorld(path("elsewhere/Real"), "Real");
        QDir().mkpath(path("saves"));
        QVERIFY(QFile::link(path("elsewhere/Real"), path("saves/Real")));
        World world{QFileInfo(path("saves/Real"))};
        QVERIFY(world.isValid());
        QVERIFY(world.isSymLinkUnder(m_dir.path()));
        QVERIFY(world.destroy());
        // isSymLink() looks at the link itself. exists() follows it, and would also report false
        // for a link that is still there but whose target is gone.
        QVERIFY(!QFileInfo(path("saves/Real")).isSymLink());
        QVERIFY(QFileInfo(path("elsewhere/Real/level.dat")).isFile());
        QVERIFY(!QFileInfo::exists(dataHome.filePath("Trash/files/Real")));
    }

    // The world forgets its icon without the disk; the list removes the file on the pool.
    void forgettingTheIconLeavesTheFile()
    {
        writeWorld(path("saves/W"), "W");
        writeFile(path("saves/W/icon.png"), "png");
        World world{QFileInfo(path("saves/W"))};
        QCOMPARE(world.iconFile(), QFileInfo(path("saves/W/icon.png")).absoluteFilePath());
        world.forgetIcon();
        QVERIFY(world.iconFile().isNull());
        QVERIFY(QFileInfo::exists(path("saves/W/icon.png")));
    }

    // Both questions guard against touching files shared with another place: symbolic links are
    // looked for below a given folder, hard links by the link count of the world's files.
    void links()
    {
        writeWorld(path("inst/saves/Plain"), "Plain");
        QVERIFY(!World(QFileInfo(path("inst/saves/Plain"))).isSymLinkUnder(path("inst")));
        QVERIFY(!World(QFileInfo(path("inst/saves/Plain"))).isMoreThanOneHardLink());
        // An instance reached through a link is no linked world.
        QVERIFY(QFile::link(path("inst"), path("inst-link")));
        // The link "inst-link" is the given folder itself, not something below it, so it does not
        // count.
        QVERIFY(!World(QFileInfo(path("inst-link/saves/Plain"))).isSymLinkUnder(path("inst-link")));
        // The POSIX call is needed because QFile::link() makes symbolic links. The second name
        // lies outside the world, so the shared file shows up only through level.dat's link count,
        // which goes from 1 to 2.
        QVERIFY(::link(QFile::encodeName(path("inst/saves/Plain/level.dat")).constData(),
                       QFile::encodeName(path("second.dat")).constData()) == 0);
        QVERIFY(World(QFileInfo(path("inst/saves/Plain"))).isMoreThanOneHardLink());
    }
};

// The Q_OBJECT class is defined in this .cpp, so the moc output has to be included after it, where
// the class is complete.
QUILL_TEST(WorldTest)
#include "WorldTest.moc"
