/*
 * Runs the launch steps that prepare game files, mostly one at a time, over an instance in a
 * temporary data folder. Game holds the instance and a version that the test edits; apply() hands
 * the version over and must run before library or archive paths are asked for. A LaunchProbe added
 * behind the step looks at the disk while the launch is still on, because built jars and extracted
 * natives are taken away when it ends. That removal may finish after run() returns, so tests wait
 * for it with the QTRY macros. Where timing matters, the pool or a single save is held back so
 * that an abort or a late write falls at a known point.
 */
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include "ArchiveFixture.h"
#include "DiskQueuesSettled.h"
#include "GameInstanceFixture.h"
#include "HeldDurableSync.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "archive/ArchiveReader.h"
#include "launch/LaunchStepRun.h"
#include "launch/steps/CreateGameFolders.h"
#include "minecraft/launch/EnsureOfflineLibraries.h"
#include "minecraft/launch/ExtractNatives.h"
#include "minecraft/launch/LookUpLaunchFiles.h"
#include "minecraft/launch/ModMinecraftJar.h"
#include "minecraft/launch/ReconstructAssets.h"
#include "platform/WorkPool.h"
#include "servers/ServersModel.h"
#include "settings/SettingsObject.h"
#include "tasks/DurableWrites.h"
#include "util/MainThreadCheck.h"
#include "versionfiles/MojangDownloadInfo.h"

// Lets an archive entry travel through a QVariant, which the data column of
// nativeEntryLeavingTheNativesFolderFailsTheLaunch() needs.
Q_DECLARE_METATYPE(ArchiveFixture::Entry)

namespace {
// The hint has the library looked up in the instance's own library folder, where a test can write
// the file itself, so no download is involved.
Library::Ptr localLibrary(const QString& name)
{
    auto library = std::make_shared<Library>();
    library->setName(GradleSpecifier(name));
    library->setHint("local");
    return library;
}

Library::Ptr nativeLibrary(const QString& name)
{
    auto library = localLibrary(name);
    // Only Linux has a classifier, so tests that count native files rely on the instance's runtime
    // context being a Linux one.
    library->setNatives({{"linux", "natives-linux"}});
    return library;
}

// One instance whose game version is the file the test fills in, with its library files on disk.
struct Game
{
    // The version is only prepared here. The instance doesn't know it until apply(), so a test can
    // still change libraries, jar mods, assets or the Java version.
    Game()
    {
        instance = fixture.open("game");
        version = GameFixture::gameVersion("net.example.Main", "", {});
        version->mainJar = localLibrary("net.example:game:1");
    }
    // Gives the instance the version as it stands and the Java version its natives are named for.
    void apply()
    {
        GameFixture::useVersionFile(*instance, version);
        SettingsObject* settings = instance->settings();
        // No Java is probed in these tests, so the values a probe would find are set by hand. The
        // runtime context is updated after them because libraries and natives are chosen by it.
        settings->set("JavaVersion", javaVersion);
        settings->set("JavaArchitecture", "64");
        settings->set("JavaRealArchitecture", "amd64");
        instance->updateRuntimeContext();
        // The archives the test writes go into these.
        QDir().mkpath(instance->getLocalLibraryPath());
        QDir().mkpath(instance->jarModsDir());
    }
    // Class path files come first and natives last. With one library, the game jar and one native
    // package that gives index 0, 1 and 2, which the rows of
    // offlineLaunchNeedsEveryLibraryOnDisk_data() count on.
    QStringList libraryFiles() const
    {
        QStringList jars, natives;
        instance->getPackProfile()->getProfile()->getLibraryFiles(
            instance->runtimeContext(), jars, natives, instance->getLocalLibraryPath(), instance->binRoot(), false);
        return jars + natives;
    }
    // The call fills four lists, but only the plain jars matter here. If nothing applies, the
    // result is an empty string and not an access past the end.
    QString mainJar() const
    {
        QStringList jars, natives, natives32, natives64;
        version->mainJar->getApplicableFiles(instance->runtimeContext(), jars, natives, natives32, natives64,
                                             instance->getLocalLibraryPath());
        return jars.value(0);
    }

    // Declared before the instance, so that the instance is destroyed first, while the folder and
    // settings it was opened from still exist.
    GameFixture fixture;
    std::unique_ptr<MinecraftInstance> instance;
    VersionFile::Ptr version;
    // Read by apply(), so a test that needs another Java sets it before that call.
    QString javaVersion = "17.0.8";
};

// Both read what a step built, on the test thread.
QByteArray entryOf(const QString& archive, const QString& name)
{
    // Reading archives on the main thread is otherwise objected to; the exception lasts as long as
    // this object is in scope.
    const MainThreadCheck::AllowedHere allowed;
    OvxZip::ArchiveReader reader(archive);
    auto file = reader.goToFile(name);
    // The marker keeps an entry that doesn't exist apart from one that is empty.
    return file ? file->readAll() : QByteArray("<missing>");
}

QStringList entriesOf(const QString& archive)
{
    const MainThreadCheck::AllowedHere allowed;
    OvxZip::ArchiveReader reader(archive);
    reader.collectFiles();
    QStringList names = reader.getFiles();
    // Sorted, so the expected lists don't depend on the order in which a step wrote the entries.
    names.sort();
    return names;
}

QStringList filesBelow(const QString& folder)
{
    QStringList files;
    // Hidden files and, through the System flag, broken links are listed as well, so leftovers of
    // that kind can't slip past a comparison. A folder that doesn't exist gives an empty list.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

QString sha1(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}
}  // namespace

// The steps that put the game's files in place before Java starts, and take the temporary ones away after.
class GameFileStepsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void gameFoldersAreMadeUnlessSomethingElseIsThere()
    {
        Game game;
        game.apply();
        LaunchStepRun made(game.instance.get());
        made.add<CreateGameFolders>();
        QVERIFY(made.run());
        QVERIFY2(made.task->wasSuccessful(), made.report().constData());
        QVERIFY(QFileInfo(game.instance->gameRoot() + "/server-resource-packs").isDir());

        Game blocked;
        blocked.apply();
        // A plain file at the folder's path makes creating the folder impossible, whatever rights
        // the test runs with.
        writeFile(blocked.instance->gameRoot(), "a file where the game folder goes");
        LaunchStepRun refused(blocked.instance.get());
        refused.add<CreateGameFolders>();
        QVERIFY(refused.run());
        QCOMPARE(refused.task->failReason(), "Couldn't create the main game folder");
        QCOMPARE(refused.linesAt(MessageLevel::Error), QStringList{"Couldn't create the main game folder"});
    }

    // The server list's save asked for when the game is about to start (the list locks as the instance starts
    // running) lands before the launch passes its folder step, though the save is still on the pool when the
    // step begins.
    void theGameFolderStepFollowsTheServerListSavedAtTheStart()
    {
        Game game;
        game.apply();
        const QString servers = game.instance->gameRoot() + "/servers.dat";
        ServersModel model(game.instance->gameRoot(), {});
        QSignalSpy read(&model, &ServersModel::readFinished);
        // Observing the model sets off the reading of the list, so the spy is connected first. The
        // row may be added only once that has finished; index 0 confirms that the list was empty.
        model.setObserved(true);
        QVERIFY(read.wait(10000));
        QCOMPARE(model.addEmptyRow(-1), 0);
        model.setName(0, "Saved before the game");
        QObject::connect(game.instance.get(), &BaseInstance::runningStatusChanged, &model, &ServersModel::setLocked);
        // Holds the write of this one file. It has to exist before the run object, because that
        // marks the instance as running, which locks the model and starts the save; waitForStart()
        // confirms that the save is then under way.
        HeldDurableSync hold(servers);
        LaunchStepRun run(game.instance.get());
        QVERIFY(hold.waitForStart());
        run.add<CreateGameFolders>();
        QByteArray atTheGame;
        // Reads the file directly behind the folder step, at the point where the game would start.
        // If the step didn't wait for the save, the new name would be missing here.
        run.add<LaunchProbe>([&] { atTheGame = readFile(servers); });
        // The timer fires from the event loop that run() spins, so the folder step begins while
        // the save is still held and has something to wait for.
        QTimer::singleShot(300, [&hold] { hold.release(); });
        QVERIFY(run.run());
        QVERIFY2(run.task->wasSuccessful(), run.report().constData());
        QVERIFY(atTheGame.contains("Saved before the game"));
    }

    void offlineLaunchNeedsEveryLibraryOnDisk_data()
    {
        // An index into Game::libraryFiles(); -1 matches no file, so everything is written.
        QTest::addColumn<int>("missingIndex");
        QTest::newRow("all present") << -1;
        QTest::newRow("class path library missing") << 0;
        QTest::newRow("game jar missing") << 1;
        QTest::newRow("native package missing") << 2;
    }
    void offlineLaunchNeedsEveryLibraryOnDisk()
    {
        QFETCH(int, missingIndex);
        Game game;
        game.version->libraries = {localLibrary("net.example:lib:1"), nativeLibrary("net.example:natives:1")};
        game.apply();
        // The paths come from the applied version and the runtime context, so they can be asked
        // for only after apply(). The size check guards the meaning of the row's index.
        const QStringList files = game.libraryFiles();
        QCOMPARE(files.size(), 3);
        for (int i = 0; i < files.size(); ++i) {
            if (i != missingIndex)
                writeFile(files.at(i), "library");
        }

        LaunchStepRun run(game.instance.get());
        run.add<EnsureOfflineLibraries>(game.instance.get());
        QVERIFY(run.run());
        if (missingIndex < 0) {
            QVERIFY2(run.task->wasSuccessful(), run.report().constData());
            // A complete set of libraries must pass without a single log line.
            QVERIFY2(run.lines().isEmpty(), run.report().constData());
            return;
        }
        QCOMPARE(run.task->failReason(), "Required libraries are missing");
        // The launch ends the step's explanation with its fail reason.
        QCOMPARE(run.linesAt(MessageLevel::Error),
                 (QStringList{"Missing libraries:", "  " + files.at(missingIndex), "Required libraries are missing"}));
        QCOMPARE(run.linesAt(MessageLevel::Fatal),
                 QStringList{"\nThis instance cannot be launched because some libraries are missing or have not been "
                             "downloaded yet. Please try again in online mode with a working Internet connection"});
    }

    // The files are looked for on the pool; a launch aborted meanwhile ends as aborted, whatever the look finds.
    void abortedOfflineLaunchDropsTheLibraryLook()
    {
        Game game;
        game.version->libraries = {localLibrary("net.example:lib:1")};
        game.apply();
        LaunchStepRun run(game.instance.get());
        run.add<EnsureOfflineLibraries>(game.instance.get());
        QSignalSpy finished(run.task.get(), &Task::finished);
        {
            // With the pool occupied, the look for the files is queued but can't run, so the abort
            // is certain to come before its result.
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            run.task->start();
            QVERIFY2(run.task->isRunning(), run.report().constData());
            QVERIFY(run.task->abort());
            blocker.release();
        }
        // The look now runs after the abort, and processEvents() delivers what it found. The
        // library was never written, so a step that still listened would log it as missing.
        QVERIFY(Platform::workPool()->waitForDone(5000));
        QCoreApplication::processEvents();
        QVERIFY(!finished.isEmpty() || finished.wait(5000));
        QVERIFY(run.task->wasAborted());
        QVERIFY2(!run.text().contains("Missing libraries:"), run.report().constData());
    }

    // A missing jar mod only earns a warning and an empty reason, meaning success, while a missing
    // game jar fails the step because there is nothing to build upon.
    void jarModsBuildTheGameJarForTheLaunchOnly_data()
    {
        QTest::addColumn<bool>("mainJarPresent");
        QTest::addColumn<bool>("secondModPresent");
        QTest::addColumn<QString>("reason");
        QTest::newRow("both jar mods") << true << true << QString();
        QTest::newRow("a jar mod file gone") << true << false << QString();
        QTest::newRow("game jar gone") << false << true << "Failed to create the custom Minecraft jar file.";
    }
    void jarModsBuildTheGameJarForTheLaunchOnly()
    {
        QFETCH(bool, mainJarPresent);
        QFETCH(bool, secondModPresent);
        QFETCH(QString, reason);
        Game game;
        game.version->jarMods = {localLibrary("org.example:first:1"), localLibrary("org.example:second:1")};
        game.apply();
        // Follows the order of the version's jarMods: index 0 is "first" and index 1 is "second",
        // which matters because the later one wins.
        const QStringList mods = game.instance->getJarModFiles();
        QCOMPARE(mods.size(), 2);
        if (mainJarPresent)
            QVERIFY(ArchiveFixture::write(
                game.mainJar(), {ArchiveFixture::file("a.class", "game a"), ArchiveFixture::file("c.class", "game c"),
                                 ArchiveFixture::file("META-INF/MOJANG.SF", "signed")}));
        QVERIFY(ArchiveFixture::write(mods.at(0), {ArchiveFixture::file("a.class", "first a")}));
        if (secondModPresent)
            QVERIFY(ArchiveFixture::write(mods.at(1), {ArchiveFixture::file("b.class", "second b"),
                                                       ArchiveFixture::file("a.class", "second a")}));
        // A jar left from an earlier launch is never reused.
        const QString built = QDir(game.instance->binRoot()).absoluteFilePath("minecraft.jar");
        writeFile(built, "stale");

        LaunchStepRun run(game.instance.get());
        run.add<ModMinecraftJar>(game.instance.get());
        QStringList entries;
        QByteArray classA;
        // The jar has to be read while the launch is on; the check further down expects it to be
        // gone afterwards.
        run.add<LaunchProbe>([&] {
            entries = entriesOf(built);
            classA = entryOf(built, "a.class");
        });
        QVERIFY(run.run());
        // A successful launch has an empty fail reason, so this one comparison serves all rows.
        QCOMPARE(run.task->failReason(), reason);
        QTRY_VERIFY2_WITH_TIMEOUT(!QFileInfo::exists(built), "the built jar outlived its launch", 10000);
        if (!reason.isEmpty())
            return;
        // Later jar mods win over earlier ones and over the game; the game's signature goes.
        if (secondModPresent) {
            // a.class is in all three archives and comes from the second mod, b.class is only in
            // that mod, and c.class is only in the game. META-INF/MOJANG.SF is missing from the
            // list because the signature is dropped.
            QCOMPARE(entries, (QStringList{"a.class", "b.class", "c.class"}));
            QCOMPARE(classA, "second a");
        } else {
            QCOMPARE(entries, (QStringList{"a.class", "c.class"}));
            QCOMPARE(classA, "first a");
            QCOMPARE(run.linesAt(MessageLevel::Warning),
                     QStringList{"The jar mod file " + mods.at(1) + " is missing; it is left out."});
        }
    }

    void withoutJarModsNothingIsBuiltButAStaleJarGoes()
    {
        Game game;
        game.apply();
        const QString built = QDir(game.instance->binRoot()).absoluteFilePath("minecraft.jar");
        writeFile(built, "stale");
        LaunchStepRun run(game.instance.get());
        run.add<ModMinecraftJar>(game.instance.get());
        QByteArray during;
        // The step leaves the stale jar alone while it runs; the probe still finds it, and it goes
        // only at the end of the launch.
        run.add<LaunchProbe>([&] { during = readFile(built); });
        QVERIFY(run.run());
        QVERIFY2(run.task->wasSuccessful(), run.report().constData());
        QCOMPARE(during, "stale");
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(built), 10000);
    }

    // The built jar is kept between launches and used again while neither the game jar nor a jar mod
    // changed; a change builds it again, with the changed file in it.
    void moddedJarIsBuiltAgainOnlyWhenItsFilesChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("reused");
        QTest::addColumn<QByteArray>("classA");
        // a.class comes from the jar mod, so its content changes in the second row only. When the
        // game jar changes it stays "mod a", as the mod still wins over "new game a".
        QTest::newRow("nothing changed") << QString() << true << QByteArray("mod a");
        QTest::newRow("a jar mod changed") << "mod" << false << QByteArray("new mod a");
        QTest::newRow("the game jar changed") << "game" << false << QByteArray("mod a");
    }
    void moddedJarIsBuiltAgainOnlyWhenItsFilesChange()
    {
        QFETCH(QString, change);
        QFETCH(bool, reused);
        QFETCH(QByteArray, classA);
        Game game;
        game.version->jarMods = {localLibrary("org.example:first:1")};
        game.apply();
        const QString mod = game.instance->getJarModFiles().value(0);
        QVERIFY(ArchiveFixture::write(
            game.mainJar(), {ArchiveFixture::file("a.class", "game a"), ArchiveFixture::file("c.class", "game c")}));
        QVERIFY(ArchiveFixture::write(mod, {ArchiveFixture::file("a.class", "mod a")}));
        const QString built = QDir(game.instance->binRoot()).absoluteFilePath("minecraft.jar");
        // Opening for reading and writing doesn't truncate the file, so only its modification time
        // changes. The lambda returns false if the file can't be opened or the time can't be set.
        const auto touch = [](const QString& path, const QDateTime& time) {
            QFile file(path);
            return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
        };
        {
            // This first launch builds the jar and has its own scope, so its run object is gone
            // before the second launch is made.
            LaunchStepRun run(game.instance.get());
            run.add<ModMinecraftJar>(game.instance.get());
            QVERIFY(run.run());
            QVERIFY2(run.task->wasSuccessful(), run.report().constData());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(built), 10000);
        // The jar kept for the next launch carries a time no build gives it, which a reuse keeps.
        const QStringList kept = QDir(game.instance->binRoot()).entryList(QDir::Files | QDir::Hidden);
        // Besides the file ending in ".kept" there is exactly one other. The built minecraft.jar
        // must already be gone, or it would be counted too, hence the wait above.
        QCOMPARE(kept.size(), 2);
        const QDateTime marker = QDateTime::fromSecsSinceEpoch(1000000000);
        for (const QString& name : kept) {
            if (name.endsWith(".kept"))
                QVERIFY(touch(QDir(game.instance->binRoot()).absoluteFilePath(name), marker));
        }

        // A file rewritten within the same clock tick could keep its old time, so changed files
        // are dated a minute ahead to make the difference certain.
        const QDateTime later = QDateTime::currentDateTime().addSecs(60);
        if (change == "mod") {
            QVERIFY(ArchiveFixture::write(mod, {ArchiveFixture::file("a.class", "new mod a")}));
            QVERIFY(touch(mod, later));
        } else if (change == "game") {
            QVERIFY(ArchiveFixture::write(game.mainJar(), {ArchiveFixture::file("a.class", "new game a"),
                                                           ArchiveFixture::file("c.class", "new game c")}));
            QVERIFY(touch(game.mainJar(), later));
        }
        QDateTime builtAt;
        QByteArray classC;
        QByteArray classAThen;
        LaunchStepRun run(game.instance.get());
        run.add<ModMinecraftJar>(game.instance.get());
        run.add<LaunchProbe>([&] {
            // Taken in the probe, because minecraft.jar no longer exists after the launch.
            builtAt = QFileInfo(built).lastModified();
            classAThen = entryOf(built, "a.class");
            classC = entryOf(built, "c.class");
        });
        QVERIFY(run.run());
        QVERIFY2(run.task->wasSuccessful(), run.report().constData());
        // A reused jar still carries the marker time and a newly built one has the current time,
        // so this tells the two cases apart even when the contents are equal.
        QCOMPARE(builtAt == marker, reused);
        QCOMPARE(classAThen, classA);
        // c.class is only in the game jar, so it shows whether a rebuild took up the new game jar;
        // a.class can't, being covered by the mod.
        QCOMPARE(classC, change == "game" ? QByteArray("new game c") : QByteArray("game c"));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(built), 10000);
    }

    // An abort while the jars are being unpacked leaves either the whole folder or none, and nothing beside it.
    void anAbortedExtractionLeavesNoHalfFolder()
    {
        Game game;
        game.version->libraries = {nativeLibrary("net.example:natives:1")};
        game.apply();
        QList<ArchiveFixture::Entry> entries;
        // 2000 files of 4096 bytes make about 8 MB, enough work for the abort to have a chance of
        // landing in the middle of it.
        for (int i = 0; i < 2000; ++i)
            entries.append(ArchiveFixture::file(QString("lib%1.so").arg(i), QByteArray(4096, char('a' + i % 26))));
        QVERIFY(ArchiveFixture::write(game.instance->getNativeJars().value(0), entries));
        const QString natives = game.instance->getNativePath();
        const QString parent = QFileInfo(natives).absolutePath();
        // The listing of the parent folder is the reference for the end of the test: a temporary
        // folder beside the natives folder would show up as an extra entry.
        const QStringList before = QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        LaunchStepRun run(game.instance.get());
        const auto step = run.add<ExtractNatives>(game.instance.get());
        // Stays at -1 if the probe never runs, which differs from 0, a probe that found an empty
        // folder.
        int during = -1;
        run.add<LaunchProbe>([&] { during = int(filesBelow(natives).size()); });
        QSignalSpy finished(run.task.get(), &Task::finished);
        run.task->start();
        // The abort races with the extraction, and the step may even have finished already. Both
        // outcomes are accepted, but each has only one valid result below.
        QTRY_VERIFY_WITH_TIMEOUT(step->isRunning() || step->isFinished(), 10000);
        QVERIFY(step->abort());
        QVERIFY(finished.wait(30000) || !finished.isEmpty());
        // An aborted step ends the launch before the probe, so it must not have run. If the
        // extraction won the race, the game would have seen all 2000 files; any number between is
        // a half-filled folder.
        if (step->wasAborted())
            QCOMPARE(during, -1);
        else
            QCOMPARE(during, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                                  before, 10000);
    }

    void nativesAreExtractedForTheLaunchOnly_data()
    {
        QTest::addColumn<QString>("javaVersion");
        QTest::addColumn<QStringList>("extracted");
        // Only the lower-case ".jnilib" ending is replaced by ".dylib"; LIBUPPER.JNILIB keeps its
        // name under either Java. Upper case comes first because the lists are sorted by character
        // code.
        QTest::newRow("Java 17 renames old macOS libraries")
            << "17.0.8" << QStringList{"LIBUPPER.JNILIB", "libexample.dylib", "libplain.so", "sub/libdeep.so"};
        QTest::newRow("Java 7 keeps the names")
            << "1.7.0_80" << QStringList{"LIBUPPER.JNILIB", "libexample.jnilib", "libplain.so", "sub/libdeep.so"};
    }
    void nativesAreExtractedForTheLaunchOnly()
    {
        QFETCH(QString, javaVersion);
        QFETCH(QStringList, extracted);
        Game game;
        // Set before apply(), which passes the version on to the instance's settings, where the
        // step's choice about renaming starts.
        game.javaVersion = javaVersion;
        game.version->libraries = {nativeLibrary("net.example:natives:1"), nativeLibrary("net.example:more:1")};
        game.apply();
        const QStringList jars = game.instance->getNativeJars();
        QCOMPARE(jars.size(), 2);
        QVERIFY(ArchiveFixture::write(
            jars.at(0), {ArchiveFixture::file("libplain.so", "so"), ArchiveFixture::file("libexample.jnilib", "jni"),
                         ArchiveFixture::file("LIBUPPER.JNILIB", "upper")}));
        QVERIFY(ArchiveFixture::write(jars.at(1), {ArchiveFixture::file("sub/libdeep.so", "deep")}));

        LaunchStepRun run(game.instance.get());
        run.add<ExtractNatives>(game.instance.get());
        QStringList during;
        // The paths are relative to the natives folder, so "sub/libdeep.so" also proves that
        // folders inside a jar are kept.
        run.add<LaunchProbe>([&] { during = filesBelow(game.instance->getNativePath()); });
        QVERIFY(run.run());
        QVERIFY2(run.task->wasSuccessful(), run.report().constData());
        QCOMPARE(during, extracted);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(game.instance->getNativePath()), 10000);
    }

    void nativeEntryLeavingTheNativesFolderFailsTheLaunch_data()
    {
        QTest::addColumn<ArchiveFixture::Entry>("hostile");
        // The three rows leave the folder in different ways: by climbing to the parent, by naming
        // a place from the root, and by a link whose own name is harmless while its target lies
        // outside.
        QTest::newRow("climbing name") << ArchiveFixture::file("../evil.so", "evil");
        QTest::newRow("absolute name") << ArchiveFixture::file("/tmp/quill-evil.so", "evil");
        QTest::newRow("link leading out") << ArchiveFixture::symlink("evil.so", "../../evil.so");
    }
    void nativeEntryLeavingTheNativesFolderFailsTheLaunch()
    {
        QFETCH(ArchiveFixture::Entry, hostile);
        Game game;
        game.version->libraries = {nativeLibrary("net.example:natives:1")};
        game.apply();
        const QString jar = game.instance->getNativeJars().value(0);
        // A harmless entry comes first, so there may be something extracted already when the bad
        // one is met. That must go as well, as the last check of the test demands.
        QVERIFY(ArchiveFixture::write(jar, {ArchiveFixture::file("libfine.so", "fine"), hostile}));
        // The settings land on the pool; only what the step writes may differ.
        QVERIFY(DurableWrites::waitForAll(10000));
        const QStringList before = filesBelow(game.fixture.dataPath());

        LaunchStepRun run(game.instance.get());
        run.add<ExtractNatives>(game.instance.get());
        QVERIFY(run.run());
        const QString reason =
            QString("Couldn't extract native jar '%1' to destination '%2'").arg(jar, game.instance->getNativePath());
        QCOMPARE(run.task->failReason(), reason);
        QCOMPARE(run.linesAt(MessageLevel::Fatal), QStringList{reason});
        QTRY_COMPARE_WITH_TIMEOUT(filesBelow(game.fixture.dataPath()), before, 10000);
        // This path lies outside the data folder, so the comparison above wouldn't notice a file
        // there.
        QVERIFY(!QFileInfo::exists("/tmp/quill-evil.so"));
        QVERIFY(!QFileInfo::exists(game.instance->getNativePath()));
    }

    // Old game versions read their assets from a folder of their own, copied from the objects on the pool.
    void legacyAssetsAreLaidOut_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::newRow("virtual folder") << "virtual";
        QTest::newRow("resources folder") << "map_to_resources";
    }
    void legacyAssetsAreLaidOut()
    {
        QFETCH(QString, layout);
        Game game;
        // Asset paths are relative to the current folder, which belongs to the whole process. It
        // has to be put back before the first check, because a failing QVERIFY returns from the
        // function at once; the results are therefore kept in variables until then.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(game.fixture.dataPath()));
        writeLegacyIndex("legacy-test", layout);
        game.version->assetIndex = std::make_shared<MojangAssetIndexInfo>("legacy-test");
        game.apply();

        LogCapture log(true);
        LaunchStepRun run(game.instance.get());
        run.add<ReconstructAssets>(game.instance.get());
        const bool ended = run.run();

        // A second instance whose index file was never written, run while the current folder is
        // still the first game's data folder.
        Game unknown;
        unknown.version->assetIndex = std::make_shared<MojangAssetIndexInfo>("no-such-index");
        unknown.apply();
        LaunchStepRun failing(unknown.instance.get());
        failing.add<ReconstructAssets>(unknown.instance.get());
        const bool failingEnded = failing.run();
        QDir::setCurrent(previous);

        QVERIFY(ended && failingEnded);
        QVERIFY2(run.task->wasSuccessful(), run.report().constData());
        // The virtual layout goes to the shared assets folder under the index's id, the other one
        // into the instance's own resources folder.
        const QString target = layout == "virtual" ? game.fixture.dataPath() + "/assets/virtual/legacy-test"
                                                   : game.instance->resourcesDir();
        QCOMPARE(filesBelow(target).size(), g_legacyAssets);
        // One file is compared byte for byte, since the count alone wouldn't show a copy with the
        // wrong content: step7.ogg must hold "sound bytes 7".
        QCOMPARE(readFile(target + "/sound/step7.ogg"), legacyAsset(7));
        // The launcher's log tells how many, not which.
        QCOMPARE(log.text().count("step7.ogg"), 0);
        QVERIFY2(log.contains(QString("%1 copied").arg(g_legacyAssets)), qPrintable(log.text()));
        // Without its index nothing can be laid out; the game still starts.
        QVERIFY2(failing.task->wasSuccessful(), failing.report().constData());
        QCOMPARE(failing.linesAt(MessageLevel::Error), QStringList{"Failed to reconstruct Minecraft assets."});
    }

    // An abort before the copies began ends the step as aborted, with nothing copied.
    void abortedLaunchStopsTheAssetCopies()
    {
        Game game;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(game.fixture.dataPath()));
        writeLegacyIndex("legacy-test", "map_to_resources");
        game.version->assetIndex = std::make_shared<MojangAssetIndexInfo>("legacy-test");
        game.apply();
        LaunchStepRun run(game.instance.get());
        run.add<ReconstructAssets>(game.instance.get());
        QSignalSpy finished(run.task.get(), &Task::finished);
        bool aborted = false;
        {
            ThreadPoolBlocker blocker;
            // No QVERIFY is used here, as it would return without restoring the current folder. If
            // the pool couldn't be blocked, aborted stays false and the check after the restore
            // reports it.
            if (blocker.isBlocking()) {
                run.task->start();
                aborted = run.task->isRunning() && run.task->abort();
            }
            blocker.release();
        }
        // The disk queues are drained first, so copies that were wrongly queued would have landed
        // before the folder is looked at.
        const bool settled = diskQueuesSettled() && (!finished.isEmpty() || finished.wait(5000));
        QDir::setCurrent(previous);
        QVERIFY(aborted && settled);
        QVERIFY2(run.task->wasAborted(), run.report().constData());
        QVERIFY(filesBelow(game.instance->resourcesDir()).isEmpty());
    }

    // The game's assets folder follows the index's layout, which the launch reads on the pool.
    void launchCarriesTheAssetsLayout_data()
    {
        QTest::addColumn<QString>("layout");
        // "instance" stands for the instance's own resources folder; any other value is a path
        // below the data folder.
        QTest::addColumn<QString>("folder");
        QTest::newRow("virtual folder") << "virtual"
                                        << "assets/virtual/legacy-test";
        QTest::newRow("resources folder") << "map_to_resources"
                                          << "instance";
        // With no index to read, the layout isn't known and the virtual folder is expected.
        QTest::newRow("no index yet") << QString() << "assets/virtual/legacy-test";
    }
    void launchCarriesTheAssetsLayout()
    {
        QFETCH(QString, layout);
        QFETCH(QString, folder);
        Game game;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(game.fixture.dataPath()));
        if (!layout.isEmpty())
            writeLegacyIndex("legacy-test", layout);
        // This replaces the version made by the constructor, because the game arguments have to
        // contain the assets placeholder. The main jar was set on the old version and so is set
        // again.
        game.version = GameFixture::gameVersion("net.example.Main", "--assetsDir ${game_assets}", {});
        game.version->mainJar = localLibrary("net.example:game:1");
        game.version->assetIndex = std::make_shared<MojangAssetIndexInfo>("legacy-test");
        game.apply();

        LaunchStepRun run(game.instance.get());
        // The lookup step has to come before the probe: the arguments are put together from what
        // it read.
        run.add<LookUpLaunchFiles>(game.instance.get());
        QStringList arguments;
        run.add<LaunchProbe>([&] { arguments = game.instance->processMinecraftArgs(nullptr, nullptr); });
        const bool ended = run.run();
        QDir::setCurrent(previous);

        QVERIFY(ended);
        QVERIFY2(run.task->wasSuccessful(), run.report().constData());
        // The argument must be an absolute path, so the expected value is made absolute as well.
        // It doesn't depend on the current folder, which has been put back by now.
        const QString expected = folder == "instance" ? QDir(game.instance->resourcesDir()).absolutePath()
                                                      : QDir(game.fixture.dataPath()).absoluteFilePath(folder);
        QCOMPARE(arguments, (QStringList{"--assetsDir", expected}));
    }

private:
    static constexpr int g_legacyAssets = 30;

    // Each index gives different bytes and so a different hash; equal contents would share one
    // object file.
    static QByteArray legacyAsset(int i) { return "sound bytes " + QByteArray::number(i); }

    // An index of the old layouts over objects that are all there, in the data folder (the current folder).
    static void writeLegacyIndex(const QString& id, const QString& layout)
    {
        QJsonObject objects;
        for (int i = 0; i < g_legacyAssets; ++i) {
            const QByteArray bytes = legacyAsset(i);
            const QString hash = sha1(bytes);
            // Objects are stored by hash in a folder named after its first two characters: a hash
            // starting with "ab12" goes to assets/objects/ab/ab12 and so on. The path is relative,
            // so the caller must have made the data folder the current one.
            writeFile("assets/objects/" + hash.left(2) + "/" + hash, bytes);
            objects.insert(QString("sound/step%1.ogg").arg(i), QJsonObject{{"hash", hash}, {"size", bytes.size()}});
        }
        // The layout is itself the key, giving for example {"virtual": true, "objects": ...}, so
        // the name in the test row selects the layout directly.
        writeFile("assets/indexes/" + id + ".json",
                  QJsonDocument(QJsonObject{{layout, true}, {"objects", objects}}).toJson());
    }
};

QUILL_TEST(GameFileStepsTest)
#include "GameFileStepsTest.moc"
