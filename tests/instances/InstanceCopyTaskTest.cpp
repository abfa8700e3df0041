/*
 * Copies a small source instance on disk in several modes (plain, symbolic links, hard links,
 * clone, links made by a helper) and inspects the folder that results. init() builds the source
 * files, the source instance and the list anew, and cleanup() releases them in reverse. Tests that
 * need just the outcome go through runCopy(), which runs the task in the list's staging and
 * returns an empty text on success or the failure reason. Tests that act in the middle of a run
 * build the task themselves and hook its started signal, at which point the staging folder exists
 * and can be changed. The exclusion tests need no copy and check the expression built from the
 * preferences.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

#include "FakeLinkHelper.h"
#include "FixtureSettings.h"
#include "InstanceFixture.h"
#include "InstancesLoadedHere.h"
#include "TaskThreadProbe.h"
#include "TestInstanceBase.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "filesystem/FileOperations.h"
#include "instances/BaseInstance.h"
#include "instances/InstanceCopyPrefs.h"
#include "instances/InstanceCopyTask.h"
#include "instances/InstanceList.h"
#include "instances/InstanceStaging.h"
#include "settings/INISettingsObject.h"

namespace {
// A game instance whose game files live in ".minecraft" or "minecraft" inside the instance folder.
class CopySourceInstance final : public TestInstanceBase
{
public:
    CopySourceInstance(SettingsObject* global, const QString& root)
        : TestInstanceBase(global, fixtureSettings(root + "/instance.cfg"), root)
    {}

    // Looked up on disk at each call, so the answer follows the folder's present state. isDir()
    // also holds for a link to a folder. When ".minecraft" is no folder, "minecraft" is returned
    // without a check that it exists.
    QString gameRoot() const override
    {
        const QString dotted = instanceRoot() + "/.minecraft";
        return QFileInfo(dotted).isDir() ? dotted : instanceRoot() + "/minecraft";
    }
    QString modsRoot() const override { return gameRoot() + "/mods"; }
    bool canEdit() const override { return false; }
    bool canExport() const override { return false; }
};

// QVERIFY returns from this helper and not from its caller: a file that cannot be opened marks the
// test as failed, but the calling test goes on.
void writeCopyTestFile(const QString& path, const QByteArray& content)
{
    // QFile does not create parent folders, so a path such as ".minecraft/saves/World/level.dat"
    // needs its folders made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A file that cannot be opened reads as empty, just like a file without content. Comparing with
// non-empty bytes therefore also proves that the file exists.
QByteArray readCopyTestFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below the folder with its content, links followed.
QMap<QString, QByteArray> folderSnapshot(const QString& root)
{
    QMap<QString, QByteArray> files;
    // Hidden has to be in the filter: on Unix ".minecraft" is a hidden folder, and without the
    // flag the walk would pass over the whole game folder.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The key is the path relative to the root, and the map sorts by it, so two snapshots are
        // equal exactly when the same paths hold the same bytes, whatever order the file system
        // lists them in.
        files.insert(QDir(root).relativeFilePath(path), readCopyTestFile(path));
    }
    return files;
}
}  // namespace

class InstanceCopyTaskTest : public QObject
{
    Q_OBJECT
private:
    // m_list and m_source are both built with this fixture's global settings pointer, so the
    // fixture has to outlive them.
    std::unique_ptr<InstanceFixture> m_fixture;
    std::unique_ptr<InstanceList> m_list;
    std::unique_ptr<CopySourceInstance> m_source;
    QString m_sourceRoot;

    // Runs the copy through the list's staging, as the main window does; returns the task's failure text.
    QString runCopy(const InstanceCopyPrefs& prefs,
                    const QString& name,
                    const QString& group = {},
                    const FS::copy::CopiedFilesSync& sync = {})
    {
        // The task gets a plain pointer to m_source, which must stay alive for the whole run.
        // runCopy() does not delete the task itself; it hands it to wrapInstanceTask() and from
        // then on holds the staging wrapper.
        auto* task = new InstanceCopyTask(m_source.get(), prefs);
        // An empty std::function converts to false, so the task is given a callback just when the
        // test brought one.
        if (sync)
            task->setCopiedFilesSync(sync);
        task->setTypedName(name);
        task->setGroup(group);
        task->setIconKey("diamond");
        std::unique_ptr<InstanceStaging> staging(m_list->wrapInstanceTask(task));
        // The spy is made before start(), and its wait() reports emissions that arrive while it
        // runs the event loop. This relies on the copy ending after start() has returned; an end
        // inside start() would come out as "timed out".
        QSignalSpy finished(staging.get(), &Task::finished);
        staging->start();
        if (!finished.wait(10000))
            return "timed out";
        // Success gives an empty string, so a test compares the result with QString() and a failed
        // comparison prints the task's own reason.
        return staging->wasSuccessful() ? QString() : staging->failReason();
    }

    QString instancePath(const QString& id) const { return m_fixture->instancesPath() + "/" + id; }

private Q_SLOTS:
    // Qt Test runs this before each test function and before each data row, so a row does not see
    // what an earlier row copied, linked or deleted.
    void init()
    {
        m_fixture = std::make_unique<InstanceFixture>();
        // The settings are picked so that a copy shows what it carried over: "notes" should
        // survive, while "name", "uuid" and "shortcuts" belong to the source and must not turn up
        // in the copy. The play time of 3600 is kept or dropped by preference.
        m_sourceRoot = m_fixture->makeInstance("Src", {{"name", "Source"},
                                                       {"notes", "keep me"},
                                                       {"totalTimePlayed", 3600},
                                                       {"uuid", "source-uuid"},
                                                       {"shortcuts", R"([{"name":"S","filePath":"/x","target":0}])"}});
        writeCopyTestFile(m_sourceRoot + "/.minecraft/saves/World/level.dat", "world");
        writeCopyTestFile(m_sourceRoot + "/.minecraft/mods/a.jar", "mod");
        // The folder name begins with "mods", so an exclusion that compared beginnings instead of
        // whole entries would lose this file.
        writeCopyTestFile(m_sourceRoot + "/.minecraft/modsbackup/old.jar", "old");
        writeCopyTestFile(m_sourceRoot + "/.minecraft/options.txt", "opts");
        // The content has no line break at its end. The recursive link test depends on that to see
        // that a further entry starts on a line of its own.
        writeCopyTestFile(m_sourceRoot + "/.minecraft/allowed_symlinks.txt", "/already/allowed");
        writeCopyTestFile(m_sourceRoot + "/ovx-pack.json", "{}");
        m_source = std::make_unique<CopySourceInstance>(m_fixture->globalSettings(), m_sourceRoot);
        m_list = std::make_unique<InstanceList>(m_fixture->globalSettings(), m_fixture->instancesPath());
        loadInstancesHere(*m_list);
    }

    // Reverse order of init(): the list and the source go while the global settings they were
    // given still exist.
    void cleanup()
    {
        m_list.reset();
        m_source.reset();
        m_fixture.reset();
    }

    // A row names the preferences to switch off, further entries handed in by the caller, and the
    // exact expression expected. An empty expectation means that nothing is left out.
    void exclusionExpression_data()
    {
        QTest::addColumn<QStringList>("unchecked");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("expected");
        QTest::newRow("everything copied") << QStringList{} << QStringList{} << QString();
        QTest::newRow("play time is no file") << QStringList{"playtime"} << QStringList{} << QString();
        // Switching mods off leaves out three folders: coremods, mods and config. The prefix
        // "^[.]?minecraft/" accepts both names of the game folder, and "(?:/|$)" ends the match at
        // a whole path entry.
        QTest::newRow("worlds and mods") << QStringList{"saves", "mods"} << QStringList{}
                                         << "^[.]?minecraft/(?:saves|coremods|mods|config)(?:/|$)";
        QTest::newRow("resource packs take texture packs along")
            << QStringList{"resourcepacks"} << QStringList{} << "^[.]?minecraft/(?:resourcepacks|texturepacks)(?:/|$)";
        // Dots and hyphens are escaped because the names go into a regular expression; an
        // unescaped dot would match any character.
        QTest::newRow("servers, names escaped")
            << QStringList{"servers"} << QStringList{}
            << "^[.]?minecraft/(?:servers\\.dat|servers\\.dat_old|server\\-resource\\-packs)(?:/|$)";
        // The order of the alternatives is fixed by the preferences, not by this row: options come
        // before screenshots although the row lists them the other way round. The extra "saves" is
        // appended even though copying worlds is still on.
        QTest::newRow("extra entries come last") << QStringList{"screenshots", "options"} << QStringList{"saves"}
                                                 << "^[.]?minecraft/(?:options\\.txt|screenshots|saves)(?:/|$)";
    }
    void exclusionExpression()
    {
        QFETCH(QStringList, unchecked);
        QFETCH(QStringList, extra);
        QFETCH(QString, expected);
        InstanceCopyPrefs prefs;
        prefs.enableCopySaves(!unchecked.contains("saves"));
        prefs.enableKeepPlaytime(!unchecked.contains("playtime"));
        prefs.enableCopyGameOptions(!unchecked.contains("options"));
        prefs.enableCopyResourcePacks(!unchecked.contains("resourcepacks"));
        prefs.enableCopyServers(!unchecked.contains("servers"));
        prefs.enableCopyMods(!unchecked.contains("mods"));
        prefs.enableCopyScreenshots(!unchecked.contains("screenshots"));
        const QString expression = prefs.getSelectedFiltersAsRegex(extra);
        QCOMPARE(expression, expected);
        // QCOMPARE takes a null and an empty QString as equal, so null is checked separately: with
        // nothing to leave out the expression must be null.
        QCOMPARE(expression.isNull(), expected.isEmpty());
        // Play time counts for allTrue() although it adds nothing to the expression, so the
        // "playtime" row expects a null expression together with allTrue() being false.
        QCOMPARE(prefs.allTrue(), unchecked.isEmpty());
    }

    // With mods and game options off, ".minecraft/mods/a.jar" matches because a slash follows
    // "mods", and "minecraft/mods" because the path ends there. In ".minecraft/modsbackup/old.jar"
    // a "b" follows, so it does not match. The anchor at the start rejects
    // "other/.minecraft/mods/a.jar" and "notminecraft/mods/a.jar".
    void exclusionMatchesWholeEntriesOfTheGameFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("leftOut");
        QTest::newRow("a file below an entry") << ".minecraft/mods/a.jar" << true;
        QTest::newRow("the entry itself, as a linked folder") << "minecraft/mods" << true;
        QTest::newRow("a file entry") << ".minecraft/options.txt" << true;
        QTest::newRow("letter case does not matter") << "Minecraft/MODS/a.jar" << true;
        QTest::newRow("a sibling that begins with the entry") << ".minecraft/modsbackup/old.jar" << false;
        QTest::newRow("a file that begins with the entry") << ".minecraft/options.txt.bak" << false;
        QTest::newRow("a dot is no wildcard") << ".minecraft/options_txt" << false;
        QTest::newRow("a game folder inside a world") << ".minecraft/saves/w/minecraft/mods/a.jar" << false;
        QTest::newRow("a game folder deeper down") << "other/.minecraft/mods/a.jar" << false;
        QTest::newRow("a folder that ends like the game folder") << "notminecraft/mods/a.jar" << false;
    }
    void exclusionMatchesWholeEntriesOfTheGameFolder()
    {
        QFETCH(QString, path);
        QFETCH(bool, leftOut);
        InstanceCopyPrefs prefs;
        prefs.enableCopyMods(false);
        prefs.enableCopyGameOptions(false);
        // The expression text carries no case option of its own. The one given here is what lets
        // "Minecraft/MODS/a.jar" match.
        const QRegularExpression expression(prefs.getSelectedFiltersAsRegex(),
                                            QRegularExpression::CaseInsensitiveOption);
        QVERIFY(expression.isValid());
        QCOMPARE(expression.match(path).hasMatch(), leftOut);
    }

    // Links and clones decide how files get into the copy, not which ones, so switching them on
    // leaves allTrue() true. One content switch turned off is enough to make it false.
    void allTrueIgnoresTheModeFlags()
    {
        InstanceCopyPrefs prefs;
        prefs.enableUseSymLinks(true);
        prefs.enableUseClone(true);
        QVERIFY(prefs.allTrue());
        prefs.enableCopyShaderPacks(false);
        QVERIFY(!prefs.allTrue());
    }

    void copyWithoutSavesGetsANewIdentity()
    {
        InstanceCopyPrefs prefs;
        prefs.enableCopySaves(false);
        QCOMPARE(runCopy(prefs, "Copy", "Group A"), QString());

        const QString copy = instancePath("Copy");
        QVERIFY(!QFileInfo::exists(copy + "/.minecraft/saves"));
        QCOMPARE(readCopyTestFile(copy + "/.minecraft/mods/a.jar"), QByteArray("mod"));
        QCOMPARE(readCopyTestFile(copy + "/ovx-pack.json"), QByteArray("{}"));
        // Without a link preference the files are real copies. Reading the content alone would not
        // show this, since a link to the source reads the same.
        QVERIFY(!QFileInfo(copy + "/.minecraft/mods/a.jar").isSymLink());

        const QVariantMap config = m_fixture->configOnDisk("Copy");
        QCOMPARE(config.value("name").toString(), QString("Copy"));
        QCOMPARE(config.value("iconKey").toString(), QString("diamond"));
        QCOMPARE(config.value("notes").toString(), QString("keep me"));
        QCOMPARE(config.value("totalTimePlayed").toInt(), 3600);
        const QString uuid = config.value("uuid").toString();
        // The uuid must be present and also differ from the source's; the second check alone would
        // pass for a copy that had no uuid at all.
        QVERIFY(!uuid.isEmpty());
        QVERIFY(uuid != "source-uuid");
        QVERIFY(config.value("shortcuts").toString().isEmpty());

        loadInstancesHere(*m_list);
        QCOMPARE(m_list->getInstanceGroup("Copy"), QString("Group A"));
        // The source is untouched.
        QCOMPARE(m_fixture->configOnDisk("Src").value("uuid").toString(), QString("source-uuid"));
        QCOMPARE(readCopyTestFile(m_sourceRoot + "/.minecraft/saves/World/level.dat"), QByteArray("world"));
    }

    // The list shows a committed copy as whole: every file copied (not linked) is on disk by then, and a copy
    // that cannot be put there fails without becoming an instance.
    void copiedFilesAreOnDiskBeforeTheCopyIsCommitted_data()
    {
        // "syncs" is what the callback returns and "synced" the file names it should have been
        // given. The names are in sorted order because the test sorts what it collected.
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("syncs");
        QTest::addColumn<QStringList>("synced");
        const QStringList everyFile{"a.jar",   "allowed_symlinks.txt", "instance.cfg", "level.dat",
                                    "old.jar", "options.txt",          "ovx-pack.json"};
        QTest::newRow("copied") << false << true << everyFile;
        // When links are made recursively and worlds are kept apart, level.dat is the one file
        // whose name reaches the callback, so the linked files are not handed over for syncing.
        QTest::newRow("linked, worlds copied apart") << true << true << QStringList{"level.dat"};
        QTest::newRow("sync failed") << false << false << everyFile;
    }
    void copiedFilesAreOnDiskBeforeTheCopyIsCommitted()
    {
        QFETCH(bool, linked);
        QFETCH(bool, syncs);
        QFETCH(QStringList, synced);
        InstanceCopyPrefs prefs;
        prefs.enableUseSymLinks(linked);
        prefs.enableLinkRecursively(linked);
        prefs.enableDontLinkSaves(linked);
        // The callback shares ownership of the list and its lock, so both stay valid for as long
        // as the task holds the callback, even if the test function has already returned.
        auto seen = std::make_shared<QStringList>();
        auto seenLock = std::make_shared<QMutex>();
        const auto sync = [seen, seenLock, syncs](const QStringList& files) {
            // The callback may be called from the copy's worker, so the lock guards the list both
            // here and in the test body below.
            const QMutexLocker lock(seenLock.get());
            for (const QString& file : files)
                seen->append(QFileInfo(file).fileName());
            return syncs;
        };
        // An announced message that does not come fails the test, so the warning is announced for
        // the failing row alone.
        if (!syncs)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not put the copy of"));
        const QString failure = runCopy(prefs, "Copy", {}, sync);
        QCOMPARE(failure, syncs ? QString() : QString("Instance folder copy failed."));
        const QMutexLocker lock(seenLock.get());
        // The order in which the files arrive is not part of what is tested, so the names are
        // sorted before the comparison.
        seen->sort();
        QCOMPARE(*seen, synced);
        QCOMPARE(QFileInfo::exists(instancePath("Copy")), syncs);
    }

    void uncheckedModsLeaveOutOnlyTheModsFolders()
    {
        InstanceCopyPrefs prefs;
        prefs.enableCopyMods(false);
        prefs.enableKeepPlaytime(false);
        QCOMPARE(runCopy(prefs, "NoMods"), QString());
        const QString copy = instancePath("NoMods");
        QVERIFY(!QFileInfo::exists(copy + "/.minecraft/mods"));
        // A folder whose name only begins with "mods" is the user's own and stays.
        QCOMPARE(readCopyTestFile(copy + "/.minecraft/modsbackup/old.jar"), QByteArray("old"));
        QVERIFY(QFileInfo::exists(copy + "/.minecraft/saves/World/level.dat"));
        // The source holds 3600. toInt() gives 0 for an absent value too, so the check accepts a
        // key that was reset as well as one that was left out.
        QCOMPARE(m_fixture->configOnDisk("NoMods").value("totalTimePlayed").toInt(), 0);
    }

    void symbolicLinkCopyLinksTopLevelEntriesAndKeepsItsOwnSettings()
    {
        // Taken before the copy and compared after its deletion: removing a linked copy must
        // remove the links and leave the files they point to.
        const QMap<QString, QByteArray> sourceBefore = folderSnapshot(m_sourceRoot);
        InstanceCopyPrefs prefs;
        prefs.enableUseSymLinks(true);
        QCOMPARE(runCopy(prefs, "Linked"), QString());

        const QString copy = instancePath("Linked");
        // Hidden entries are asked for so that ".minecraft" is listed on Unix as well.
        const QFileInfoList entries = QDir(copy).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QStringList names;
        for (const QFileInfo& entry : entries) {
            names.append(entry.fileName());
            if (entry.fileName() == "instance.cfg")
                QVERIFY2(!entry.isSymLink() && entry.isFile(), "the settings file must be the copy's own");
            else
                QVERIFY2(entry.isSymLink(), qPrintable(entry.fileName()));
        }
        // The three are ".minecraft", "instance.cfg" and "ovx-pack.json". The count keeps the loop
        // above from passing on an empty or incomplete listing.
        QCOMPARE(names.size(), 3);

        const QVariantMap config = m_fixture->configOnDisk("Linked");
        QCOMPARE(config.value("name").toString(), QString("Linked"));
        QCOMPARE(config.value("notes").toString(), QString("keep me"));
        QVERIFY(config.value("uuid").toString() != "source-uuid");
        QVERIFY(config.value("shortcuts").toString().isEmpty());
        // A copy made of symbolic links depends on its source, and records the source's id here.
        QVERIFY(config.value("linkedInstances").toString().contains("Src"));
        // The game folder is the source's: nothing was written into it.
        QCOMPARE(readCopyTestFile(m_sourceRoot + "/.minecraft/allowed_symlinks.txt"), QByteArray("/already/allowed"));
        QCOMPARE(m_fixture->configOnDisk("Src").value("name").toString(), QString("Source"));

        loadInstancesHere(*m_list);
        // The deletion reports its end by a signal, so the spy has to exist before
        // deleteInstance() is called. The folder is checked after the signal has come.
        QSignalSpy deleted(m_list.get(), &InstanceList::instanceDeleted);
        m_list->deleteInstance("Linked");
        QVERIFY(deleted.wait(10000));
        QVERIFY(!QFileInfo::exists(copy));
        QCOMPARE(folderSnapshot(m_sourceRoot), sourceBefore);
    }

    void recursiveSymbolicLinksAllowTheSourceGameFolder()
    {
        InstanceCopyPrefs prefs;
        prefs.enableUseSymLinks(true);
        prefs.enableLinkRecursively(true);
        prefs.enableDontLinkSaves(true);
        QCOMPARE(runCopy(prefs, "Deep"), QString());

        const QString copyGame = instancePath("Deep") + "/.minecraft";
        // Recursive linking makes real folders and links the files in them, in contrast to the
        // plain link copy, where ".minecraft" itself is one link.
        QVERIFY(!QFileInfo(copyGame).isSymLink());
        QVERIFY(QFileInfo(copyGame + "/mods/a.jar").isSymLink());
        // Worlds are real copies when they are not to be linked.
        QVERIFY(QFileInfo(copyGame + "/saves/World/level.dat").isFile());
        QVERIFY(!QFileInfo(copyGame + "/saves/World/level.dat").isSymLink());
        QVERIFY(!QFileInfo(copyGame + "/saves").isSymLink());

        // The copy's allow list must be a file of its own. The source's text "/already/allowed"
        // has no line break at its end, so one is added first, then the source's game folder and a
        // final line break. If this file were a link, the added entry would end up in the source's
        // list, which is checked last.
        const QFileInfo allowed(copyGame + "/allowed_symlinks.txt");
        QVERIFY(!allowed.isSymLink());
        QCOMPARE(readCopyTestFile(allowed.filePath()),
                 QByteArray("/already/allowed\n") + m_source->gameRoot().toUtf8() + "\n");
        QCOMPARE(readCopyTestFile(m_sourceRoot + "/.minecraft/allowed_symlinks.txt"), QByteArray("/already/allowed"));
    }

    void hardLinkCopySharesFilesButNotSettings()
    {
        InstanceCopyPrefs prefs;
        prefs.enableUseHardLinks(true);
        prefs.enableLinkRecursively(true);
        QCOMPARE(runCopy(prefs, "Hard"), QString());

        const QString copy = instancePath("Hard");
        // Two names share the file: the source's and the copy's. The settings file must have a
        // count of 1 on both sides, or writing the copy's name would rename the source as well.
        QCOMPARE(FS::hardLinkCount(copy + "/.minecraft/mods/a.jar"), 2);
        QVERIFY(!QFileInfo(copy + "/.minecraft/mods/a.jar").isSymLink());
        QCOMPARE(FS::hardLinkCount(copy + "/instance.cfg"), 1);
        QCOMPARE(FS::hardLinkCount(m_sourceRoot + "/instance.cfg"), 1);
        // Hard links record no link to the source.
        QVERIFY(!m_fixture->configOnDisk("Hard").value("linkedInstances").toString().contains("Src"));
        QCOMPARE(m_fixture->configOnDisk("Src").value("name").toString(), QString("Source"));
    }

    // Hard links without recursion have no row here, because that combination makes plain copies;
    // hardLinksNeedRecursiveLinking() covers it.
    void linkedCopyKeepsOnlyTheTopSettingsFileOut_data()
    {
        QTest::addColumn<bool>("hard");
        QTest::addColumn<bool>("recursive");
        QTest::newRow("symbolic links, top-level entries") << false << false;
        QTest::newRow("symbolic links, file by file") << false << true;
        QTest::newRow("hard links") << true << true;
    }
    void linkedCopyKeepsOnlyTheTopSettingsFileOut()
    {
        QFETCH(bool, hard);
        QFETCH(bool, recursive);
        // "myinstance.cfg" ends like the settings file, and the next file has the same name one
        // folder down. Neither may be taken for the instance's own settings, so both must arrive
        // with their content.
        writeCopyTestFile(m_sourceRoot + "/.minecraft/config/myinstance.cfg", "mine");
        writeCopyTestFile(m_sourceRoot + "/.minecraft/instance.cfg", "game");
        InstanceCopyPrefs prefs;
        prefs.enableUseSymLinks(!hard);
        prefs.enableUseHardLinks(hard);
        prefs.enableLinkRecursively(recursive);
        QCOMPARE(runCopy(prefs, "Linked"), QString());

        const QString copy = instancePath("Linked");
        QCOMPARE(readCopyTestFile(copy + "/.minecraft/config/myinstance.cfg"), QByteArray("mine"));
        QCOMPARE(readCopyTestFile(copy + "/.minecraft/instance.cfg"), QByteArray("game"));
        QVERIFY(!QFileInfo(copy + "/instance.cfg").isSymLink());
        QCOMPARE(FS::hardLinkCount(copy + "/instance.cfg"), 1);
        QCOMPARE(m_fixture->configOnDisk("Linked").value("name").toString(), QString("Linked"));
    }

    // With recursion off the hard link preference has no effect: the copy still succeeds, but the
    // file is a separate one with a link count of 1.
    void hardLinksNeedRecursiveLinking()
    {
        InstanceCopyPrefs prefs;
        prefs.enableUseHardLinks(true);
        QCOMPARE(runCopy(prefs, "Plain"), QString());
        const QString mod = instancePath("Plain") + "/.minecraft/mods/a.jar";
        QCOMPARE(FS::hardLinkCount(mod), 1);
        QVERIFY(!QFileInfo(mod).isSymLink());
    }

    void abortStopsTheWorkerBeforeStagingIsRemoved()
    {
        for (int i = 0; i < 50; ++i)
            writeCopyTestFile(QString("%1/.minecraft/config/file%2.txt").arg(m_sourceRoot).arg(i), "x");
        auto* task = new InstanceCopyTask(m_source.get(), InstanceCopyPrefs());
        task->setTypedName("Aborted");
        std::unique_ptr<InstanceStaging> staging(m_list->wrapInstanceTask(task));
        QSignalSpy failed(staging.get(), &Task::failed);
        // A task that has not started refuses to abort, and start() below still works afterwards.
        QVERIFY(!task->abort());

        // The pool is taken once the staging folder is made, before the copy's worker gets a thread.
        std::optional<ThreadPoolBlocker> blocker;
        // The slot fills the optional on the started signal, so the blocker takes the pool at that
        // moment and not before. Taken too early it could hold up the work that makes the staging
        // folder.
        connect(task, &Task::started, this, [&blocker] { blocker.emplace(); });
        staging->start();
        QTRY_VERIFY_WITH_TIMEOUT(blocker.has_value(), 10000);
        QVERIFY(blocker->isBlocking());
        // The first abort is accepted and the second refused, since one is already under way.
        // Acceptance does not mean that the task has ended.
        QVERIFY(task->abort());
        QVERIFY(!task->abort());
        // The worker has not stopped yet, so the task has not ended and staging is still there.
        QTest::qWait(50);
        QCOMPARE(failed.count(), 0);
        QVERIFY(QFileInfo::exists(staging->stagingPath()));

        // Now the worker gets its thread, notices the abort and ends. That is when failed is
        // emitted and the staging folder may go; removing it earlier would take it from under the
        // worker.
        blocker->release();
        QVERIFY(failed.wait(10000));
        QCOMPARE(failed.first().first().toString(), QString("Instance folder copy has been aborted."));
        QVERIFY(!QFileInfo::exists(staging->stagingPath()));
        QVERIFY(!QFileInfo::exists(instancePath("Aborted")));
        QVERIFY(QFileInfo::exists(m_sourceRoot + "/.minecraft/config/file49.txt"));
    }

    // The copy dialog reads the task's progress on its own thread while the worker copies.
    void progressChangesOnlyOnTheTaskThread()
    {
        // Many small files give the worker enough to do for progress to be reported along the way.
        for (int i = 0; i < 100; ++i)
            writeCopyTestFile(QString("%1/.minecraft/config/file%2.txt").arg(m_sourceRoot).arg(i), "x");
        auto* task = new InstanceCopyTask(m_source.get(), InstanceCopyPrefs());
        task->setTypedName("Watched");
        std::unique_ptr<InstanceStaging> staging(m_list->wrapInstanceTask(task));
        // The probe is attached before start() so that it sees the first change too.
        TaskThreadProbe probe(task);
        QSignalSpy finished(staging.get(), &Task::finished);
        staging->start();
        QVERIFY(finished.wait(10000));
        QVERIFY2(staging->wasSuccessful(), qPrintable(staging->failReason()));
        // Without at least one change seen, the zero foreign changes checked next would prove
        // nothing.
        QVERIFY(probe.changes() > 0);
        QCOMPARE(probe.foreignChanges(), 0);
        // Every file of the source counts once.
        const qint64 files = folderSnapshot(m_sourceRoot).size();
        // With the seven files of the plain source and the 100 written here, both numbers come to
        // 107.
        QCOMPARE(task->getProgressTotal(), files);
        QCOMPARE(task->getProgressValue(), files);
    }

    // Links the launcher cannot make itself go to the link helper, which gets the list planned on the pool.
    void privilegedRunFinishesTheCopy_data()
    {
        // helperError 0 lets the links succeed and another value makes them fail; helperAnswers
        // false uses a runner that returns without doing anything. An empty reason means that the
        // copy is expected to succeed.
        QTest::addColumn<int>("helperError");
        QTest::addColumn<bool>("helperAnswers");
        QTest::addColumn<QString>("reason");
        QTest::newRow("helper makes every link") << 0 << true << QString();
        QTest::newRow("helper fails a link") << 13 << true << "Instance folder copy failed.";
        QTest::newRow("helper never connects") << 0 << false << "Instance folder copy failed.";
    }
    void privilegedRunFinishesTheCopy()
    {
        QFETCH(int, helperError);
        QFETCH(bool, helperAnswers);
        QFETCH(QString, reason);
        InstanceCopyPrefs prefs;
        prefs.enableUseSymLinks(true);
        auto* task = new InstanceCopyTask(m_source.get(), prefs);
        task->setTypedName("Privileged");
        // Declared before the staging wrapper, so the log is destroyed after it and the fake
        // helper's reference stays valid while the copy can still run.
        FakeHelperLog log;
        task->setLinkHelperRunner(helperAnswers ? fakeHelper(log, 1, helperError, "Permission denied")
                                                : FS::LinkHelperRunner([](const QString&, bool) {}));
        std::unique_ptr<InstanceStaging> staging(m_list->wrapInstanceTask(task));
        // A file in the way makes the launcher's own link fail; put there once the staging folder is made.
        QString stagingPath;
        // The link to "ovx-pack.json" cannot be made where a file already has that name, so this
        // forces the copy to turn to the helper. The staging path is kept for the later
        // comparison.
        connect(task, &Task::started, this, [&stagingPath, task] {
            stagingPath = task->stagingPath();
            writeCopyTestFile(stagingPath + "/ovx-pack.json", "in the way");
        });
        QSignalSpy finished(staging.get(), &Task::finished);
        staging->start();
        QVERIFY(finished.wait(10000));
        QCOMPARE(staging->wasSuccessful() ? QString() : staging->failReason(), reason);
        QCOMPARE(QFileInfo::exists(instancePath("Privileged")), reason.isEmpty());
        // A runner that does nothing logs no pairs, so the checks end here for that row.
        if (!helperAnswers)
            return;

        QStringList asked;
        {
            // The log is guarded by its own mutex. The inner block gives the lock back before the
            // comparisons.
            const std::lock_guard lock(log.mutex);
            for (const FS::LinkPair& pair : log.pairs)
                asked.append(QDir(m_sourceRoot).relativeFilePath(pair.src) + " > " +
                             QDir(stagingPath).relativeFilePath(pair.dst));
        }
        std::sort(asked.begin(), asked.end());
        // The helper is asked for both top-level links, although just one was blocked.
        // "instance.cfg" is not among them, because the copy keeps its own. The same two links
        // make up the progress total of 2.
        QCOMPARE(asked, QStringList({".minecraft > .minecraft", "ovx-pack.json > ovx-pack.json"}));
        if (reason.isEmpty()) {
            QCOMPARE(m_fixture->configOnDisk("Privileged").value("name").toString(), QString("Privileged"));
            QCOMPARE(task->getProgressTotal(), qint64(2));
            QCOMPARE(task->getProgressValue(), qint64(2));
        }
    }

    void abortDuringThePrivilegedRunEndsTheCopyOnceTheHelperHasEnded()
    {
        InstanceCopyPrefs prefs;
        prefs.enableUseSymLinks(true);
        auto* task = new InstanceCopyTask(m_source.get(), prefs);
        task->setTypedName("Stopped");
        // Both flags are atomic because the runner reads and writes them while the test polls, and
        // shared so that the runner can still use them if the test returns early.
        auto helperStarted = std::make_shared<std::atomic<bool>>(false);
        auto helperMayEnd = std::make_shared<std::atomic<bool>>(false);
        task->setLinkHelperRunner([helperStarted, helperMayEnd](const QString&, bool) {
            *helperStarted = true;
            // The wait ends after about five seconds even without permission, so a check that
            // fails earlier in the test does not leave the runner going for good.
            for (int waited = 0; !*helperMayEnd && waited < 5000; waited += 10)
                QThread::msleep(10);
        });
        std::unique_ptr<InstanceStaging> staging(m_list->wrapInstanceTask(task));
        // In the way of the launcher's own link, once the staging folder is made.
        connect(task, &Task::started, this,
                [task] { writeCopyTestFile(task->stagingPath() + "/ovx-pack.json", "in the way"); });
        QSignalSpy failed(staging.get(), &Task::failed);
        staging->start();
        QTRY_VERIFY_WITH_TIMEOUT(*helperStarted, 10000);
        // The abort is accepted while the helper runs, but it cannot end the task yet: failed must
        // stay silent until the runner has returned, and a second abort is refused.
        QVERIFY(task->abort());
        QVERIFY(!task->abort());
        QTest::qWait(50);
        QCOMPARE(failed.count(), 0);

        *helperMayEnd = true;
        QVERIFY(failed.wait(10000));
        QCOMPARE(failed.first().first().toString(), QString("Instance folder copy has been aborted."));
        QVERIFY(!QFileInfo::exists(instancePath("Stopped")));
    }

    // Which way this goes depends on the file system, so both results are accepted, but nothing in
    // between: either a full copy without the worlds, or the exact failure text and no instance
    // folder.
    void cloneCopiesOrFailsWhole()
    {
        InstanceCopyPrefs prefs;
        prefs.enableUseClone(true);
        prefs.enableCopySaves(false);
        const QString reason = runCopy(prefs, "Cloned");
        const QString copy = instancePath("Cloned");
        // Clones need a file system with copy-on-write; elsewhere the copy fails and leaves nothing behind.
        if (!reason.isEmpty()) {
            QCOMPARE(reason, QString("Instance folder copy failed."));
            QVERIFY(!QFileInfo::exists(copy));
            return;
        }
        QCOMPARE(readCopyTestFile(copy + "/.minecraft/mods/a.jar"), QByteArray("mod"));
        QVERIFY(!QFileInfo(copy + "/.minecraft/mods/a.jar").isSymLink());
        QVERIFY(!QFileInfo::exists(copy + "/.minecraft/saves"));
        QCOMPARE(m_fixture->configOnDisk("Cloned").value("name").toString(), QString("Cloned"));
    }
};

// The class with Q_OBJECT is defined in a source file, so its generated meta-object code is
// included below, after the class definition.
QUILL_TEST(InstanceCopyTaskTest)
#include "InstanceCopyTaskTest.moc"
