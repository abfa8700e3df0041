/*
 * Runs placeMods() on real files and checks what ends up in the game folder. PlacementFixture lays
 * out a temporary staging, game and cache folder; a test writes archives or jars there, enters
 * them in a ModPlacement as extract, decomp or copy jobs, and calls placeMods(). It then compares
 * the files found, their contents and the list of written paths. Further tests cover copies that
 * share a target, later edits of placed files, paths that lead out of the game folder and a
 * damaged archive.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "ArchiveFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "modpacks/atlauncher/ATLModPlacement.h"
#include "util/MainThreadCheck.h"

using namespace ATLauncher;

namespace {
// The name repeats the file name; tests fill in the extract or decomp fields they need afterwards.
VersionMod atlArchiveMod(ModType type, const QString& file = "a.zip")
{
    VersionMod mod;
    mod.name = file;
    mod.file = file;
    mod.type = type;
    return mod;
}

// A staging folder with its game folder, and the cache folder the archives come from.
struct PlacementFixture
{
    // Creates the game and cache folders but no "mods" folder or other subfolders.
    PlacementFixture()
    {
        staging = dir.filePath("staging");
        game = staging + "/minecraft";
        cache = dir.filePath("cache");
        QDir().mkpath(game);
        QDir().mkpath(cache);
    }
    // Returns the full path, which serves as the key in toExtract and toDecomp. Stops the whole
    // test program if the archive cannot be written, since nothing after that would mean anything.
    QString archive(const QString& name, const QList<ArchiveFixture::Entry>& entries)
    {
        const QString path = cache + "/" + name;
        if (!ArchiveFixture::write(path, entries))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // Walks the whole temporary folder except the cache, not just the game folder, so a file
    // placed outside the game folder shows up too. Paths are relative to the temporary folder, as
    // in "staging/minecraft/a.cfg".
    QStringList gameFiles() const
    {
        QStringList files;
        QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.startsWith(cache))
                files << QDir(dir.path()).relativeFilePath(path);
        }
        files.sort();
        return files;
    }

    // Deletes the folder and its contents when the fixture goes, so paths taken from it are good
    // for the length of one test.
    QTemporaryDir dir;
    QString staging;
    QString game;
    QString cache;
};
}  // namespace

class ATLModPlacementTest : public QObject
{
    Q_OBJECT
    // These tests call work the launcher runs on the pool directly, on the main thread.
    const MainThreadCheck::AllowedHere m_allowedHere;

private slots:
    void placesEachKindOfMod()
    {
        PlacementFixture fixture;
        ModPlacement placement;
        // Takes just the part of the archive below "config" and drops that folder from the path:
        // "config/a.cfg" lands as "a.cfg" in the game folder, and "other/b.txt" is not placed.
        VersionMod maps = atlArchiveMod(ModType::Extract, "maps.zip");
        maps.extractTo = ModType::Root;
        maps.extractFolder = "/config";
        placement.toExtract.insert(fixture.archive("maps.zip", {ArchiveFixture::file("config/a.cfg", "a"),
                                                                ArchiveFixture::file("other/b.txt", "b")}),
                                   maps);
        // This archive is unpacked whole, with its "pack/" folder, into "texturepacks/extracted".
        placement.toExtract.insert(
            fixture.archive("tex.zip", {ArchiveFixture::folder("pack/"), ArchiveFixture::file("pack/pack.png", "p")}),
            atlArchiveMod(ModType::TexturePackExtract, "tex.zip"));
        // Decomp picks a single file out of the archive: "inner.jar" goes to the folder of
        // decompType, here "mods/1.7.10", and "skip.jar" is left behind.
        VersionMod core = atlArchiveMod(ModType::Decomp, "core.zip");
        core.decompType = ModType::Dependency;
        core.decompFile = "inner.jar";
        placement.toDecomp.insert(fixture.archive("core.zip", {ArchiveFixture::file("inner.jar", "j"),
                                                               ArchiveFixture::file("skip.jar", "s")}),
                                  core);
        writeFile(fixture.cache + "/Foo-1.2-m.jar", "new");
        // The target already exists, so the copy has to replace it; the contents are compared
        // further down.
        writeFile(fixture.game + "/mods/Foo-1.2.jar", "old");
        placement.toCopy.insert(fixture.cache + "/Foo-1.2-m.jar", fixture.game + "/mods/Foo-1.2.jar");
        // Stands for a file from outside the cache. It has to be copied, not moved, which is why
        // "Bar.jar" is still expected at the top of the file list.
        writeFile(fixture.dir.filePath("Bar.jar"), "bar");
        placement.toCopy.insert(fixture.dir.filePath("Bar.jar"), fixture.game + "/mods/Bar.jar");

        QStringList written;
        QVERIFY(placeMods(fixture.staging, "1.7.10", placement, &written));
        QCOMPARE(fixture.gameFiles(),
                 (QStringList{"Bar.jar", "staging/minecraft/a.cfg", "staging/minecraft/mods/1.7.10/inner.jar",
                              "staging/minecraft/mods/Bar.jar", "staging/minecraft/mods/Foo-1.2.jar",
                              "staging/minecraft/texturepacks/extracted/pack/pack.png"}));
        // Everything placed is the game folder's own, so the install syncs all of it.
        QStringList writtenBelowGame;
        for (const QString& file : std::as_const(written))
            writtenBelowGame << QDir(fixture.game).relativeFilePath(file);
        writtenBelowGame.sort();
        QCOMPARE(writtenBelowGame, (QStringList{"a.cfg", "mods/1.7.10/inner.jar", "mods/Bar.jar", "mods/Foo-1.2.jar",
                                                "texturepacks/extracted/pack/pack.png"}));
        QVERIFY(FS::syncFiles(written));
        // Syncing reports a missing file as a failure, so the success above shows that the listed
        // files exist.
        QVERIFY(!FS::syncFiles({fixture.game + "/missing.jar"}));
        QCOMPARE(readFile(fixture.game + "/mods/Foo-1.2.jar"), QByteArray("new"));
        QCOMPARE(readFile(fixture.game + "/mods/Bar.jar"), QByteArray("bar"));
    }

    // Many copies go side by side; of those onto one target the last in the placement's order is the one kept,
    // and every copy made is listed.
    void manyCopiesKeepTheOrderOfOneTarget()
    {
        PlacementFixture fixture;
        ModPlacement placement;
        QStringList expected;
        for (int i = 0; i < 40; ++i) {
            // The number is padded to two digits, so the sources sort by name in the same order as
            // by number.
            const QString source = fixture.cache + QString("/m%1.jar").arg(i, 2, 10, QChar('0'));
            writeFile(source, QByteArray::number(i));
            // Every tenth mod shares one target; the others have their own.
            const QString target =
                fixture.game + (i % 10 == 0 ? QString("/mods/shared.jar") : QString("/mods/own-%1.jar").arg(i));
            placement.toCopy.insert(source, target);
            if (i % 10 != 0)
                expected << target;
        }
        // Listed once here, although four sources are copied onto it.
        expected << fixture.game + "/mods/shared.jar";
        QStringList written;
        QVERIFY(placeMods(fixture.staging, "1.20.1", placement, &written));
        // Sources 0, 10, 20 and 30 share this target. The last one wins, even when the copies run
        // at the same time.
        QCOMPARE(readFile(fixture.game + "/mods/shared.jar"), QByteArray("30"));
        QCOMPARE(readFile(fixture.game + "/mods/own-17.jar"), QByteArray("17"));
        // Compared as sets because parallel copies may be listed in any order. The sets hide
        // repeats, so the size is checked separately: 36 own targets plus 4 entries for the shared
        // one.
        QCOMPARE(QSet<QString>(written.cbegin(), written.cend()), QSet<QString>(expected.cbegin(), expected.cend()));
        QCOMPARE(written.size(), 36 + 4);
    }

    // A mod edited in place in one instance (a config baked into a jar, a patch tool) changes neither the file it
    // came from nor another instance placed from that file.
    void placedModsShareNoBytes_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("edit");
        QTest::newRow("cache entry overwritten in place") << "cache/Foo-1.2-m.jar"
                                                          << "overwrite";
        QTest::newRow("cache entry cut short in place") << "cache/Foo-1.2-m.jar"
                                                        << "truncate";
        QTest::newRow("supplied file grown in place") << "Downloads/Foo-1.2.jar"
                                                      << "append";
    }
    void placedModsShareNoBytes()
    {
        QFETCH(QString, source);
        QFETCH(QString, edit);
        PlacementFixture fixture;
        const QString from = fixture.dir.filePath(source);
        writeFile(from, "original bytes");
        // A second instance placed from the same source. Its folder is not created beforehand, so
        // placeMods() has to make the missing folders.
        const QString otherStaging = fixture.dir.filePath("other");
        for (const QString& staging : {fixture.staging, otherStaging}) {
            ModPlacement placement;
            placement.toCopy.insert(from, staging + "/minecraft/mods/Foo-1.2.jar");
            QVERIFY(placeMods(staging, "1.20.1", placement));
        }
        QFile placed(fixture.game + "/mods/Foo-1.2.jar");
        // ReadWrite keeps the existing content and changes the file where it is. Were the placed
        // file a hard link to its source, the edit would show up there as well.
        QVERIFY(placed.open(QIODevice::ReadWrite));
        if (edit == "overwrite")
            QCOMPARE(placed.write("EDITED"), 6);
        else if (edit == "truncate")
            QVERIFY(placed.resize(3));
        else
            QVERIFY(placed.seek(placed.size()) && placed.write(" and more") == 9);
        // Closing flushes the buffered write; the checks below read the file again by its path.
        placed.close();
        // Makes sure the edit reached the disk, since otherwise the two comparisons after it would
        // prove nothing.
        QVERIFY(readFile(placed.fileName()) != QByteArray("original bytes"));
        QCOMPARE(readFile(from), QByteArray("original bytes"));
        QCOMPARE(readFile(otherStaging + "/minecraft/mods/Foo-1.2.jar"), QByteArray("original bytes"));
    }

    void refusesWhatLeadsOutOfTheGameFolder_data()
    {
        QTest::addColumn<QString>("extractFolder");
        QTest::addColumn<QString>("decompFile");
        QTest::addColumn<QString>("entry");
        // The mod extracts to "mods", so "../.." from there is the staging folder, one level above
        // the game folder.
        QTest::newRow("extract folder climbs") << "../.."
                                               << ""
                                               << "x.txt";
        // From "mods" this leads to "staging/evil.jar", next to the game folder instead of in it.
        QTest::newRow("decomp file climbs") << ""
                                            << "../../evil.jar"
                                            << "x.txt";
        QTest::newRow("archive entry climbs") << ""
                                              << ""
                                              << "../evil";
    }
    void refusesWhatLeadsOutOfTheGameFolder()
    {
        QFETCH(QString, extractFolder);
        QFETCH(QString, decompFile);
        QFETCH(QString, entry);
        PlacementFixture fixture;
        const QString archive = fixture.archive("a.zip", {ArchiveFixture::file(entry, "x")});
        ModPlacement placement;
        // A row with a decomp file tests toDecomp; the others go through toExtract, with either
        // the folder or the archive entry leading out.
        if (!decompFile.isEmpty()) {
            VersionMod mod = atlArchiveMod(ModType::Decomp);
            mod.decompType = ModType::Mods;
            mod.decompFile = decompFile;
            placement.toDecomp.insert(archive, mod);
        } else {
            VersionMod mod = atlArchiveMod(ModType::Extract);
            mod.extractTo = ModType::Mods;
            mod.extractFolder = extractFolder;
            placement.toExtract.insert(archive, mod);
        }
        QVERIFY(!placeMods(fixture.staging, "1.20.1", placement));
        // The refusal alone is not enough: whatever a failed run leaves behind must still lie in
        // the game folder. An empty list passes too.
        const QStringList files = fixture.gameFiles();
        for (const QString& file : files)
            QVERIFY2(file.startsWith("staging/minecraft/"), qPrintable(file));
    }

    void failsOnADamagedArchive()
    {
        PlacementFixture fixture;
        // Plain text under a zip name: an archive that cannot be opened has to fail the whole
        // placement, not be skipped in silence.
        writeFile(fixture.cache + "/bad.zip", "not a zip at all");
        VersionMod mod = atlArchiveMod(ModType::ResourcePackExtract, "bad.zip");
        ModPlacement placement;
        placement.toExtract.insert(fixture.cache + "/bad.zip", mod);
        QVERIFY(!placeMods(fixture.staging, "1.20.1", placement));
    }
};

QUILL_TEST(ATLModPlacementTest)
#include "ATLModPlacementTest.moc"
