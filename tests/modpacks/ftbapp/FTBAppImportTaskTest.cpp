/*
 * Imports FTB App instance folders with PackInstallTask and checks what arrives in the launcher's
 * instances folder. import() wraps the task in the instance list's staging: the task copies the
 * source into a "minecraft" folder and writes settings and components, and the staging turns the
 * result into an instance. The path and the warnings of that run are left in m_lastInstance and
 * m_lastWarnings, so import() has to come before the checks that read them. Two tests run the task
 * on a staging folder of their own, to watch a copy that fails and one that is dropped midway.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "DroppedStagingRun.h"
#include "FixtureSettings.h"
#include "GameCreationFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "instances/InstanceStaging.h"
#include "modpacks/ftbapp/FTBAppImportTask.h"
#include "settings/INIFile.h"
#include "tasks/PoolWork.h"

namespace {
// Every file below `root`, hidden ones included, as sorted relative paths.
QStringList ftbAppFilesBelow(const QString& root)
{
    QStringList files;
    // Hidden makes the walk report files such as .hidden and go into folders such as .ftbapp.
    // Folders themselves are not listed, so an empty one leaves no trace in the result, and linked
    // folders are not entered.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // A directory walk promises no order; sorted lists of two trees can be compared directly.
    files.sort();
    return files;
}
}  // namespace

// An FTB App instance turned into a launcher instance: the folder copied whole, the settings and components
// written from the record.
class FTBAppImportTaskTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<GameCreationFixture> m_launcher;
    // Plays the folder of the FTB App instance; each test fills it before it calls import().
    std::unique_ptr<QTemporaryDir> m_source;
    // Full path of the instance that the last import selected. init() empties it, and an import
    // that selects nothing leaves it unchanged.
    QString m_lastInstance;
    // Replaced by each import() that ends in time, whether it succeeded or not.
    QStringList m_lastWarnings;

    // A record without loader and JVM arguments, which single tests add as they need them. The
    // play time is in milliseconds: 61999 is 61 whole seconds and a rest that gets dropped.
    FTBImportAPP::Modpack pack() const
    {
        FTBImportAPP::Modpack pack;
        pack.path = m_source->path();
        pack.name = "Sky";
        pack.id = 5;
        pack.mcVersion = "1.20.1";
        pack.totalPlayTime = 61999;
        return pack;
    }
    // "ok" or the fail reason.
    QString import(const FTBImportAPP::Modpack& pack,
                   const QString& iconKey = "default",
                   FS::copy::CopiedFilesSync sync = {})
    {
        PackServices services;
        services.net = m_launcher->services().net();
        services.metadata = m_launcher->services().metadata();
        // A raw pointer because wrapInstanceTask() takes the task over; nothing here deletes it.
        // Name, icon and sync function are set before the wrapped task runs.
        auto* task = new FTBImportAPP::PackInstallTask(services, pack);
        // Without a `sync` argument this passes a default-constructed function; a test gives its
        // own to see the copied files or to report a failure.
        task->setCopiedFilesSync(std::move(sync));
        task->setName(InstanceName(pack.name, QString()));
        task->setIconKey(iconKey);
        std::unique_ptr<InstanceStaging> staging(m_launcher->instances()->wrapInstanceTask(task));
        // Has to exist before the run, since the selection is signalled while the run goes on. The
        // signal's first argument is the instance's folder name below instancesPath().
        QSignalSpy selected(m_launcher->instances(), &InstanceList::instanceSelectRequest);
        // False here means that the task did not end within 20 seconds; a task that ended in
        // failure goes on to the return below and gives its reason.
        if (!runToEnd(staging.get(), 20000))
            return "timed out";
        m_lastWarnings = staging->warnings();
        if (!selected.isEmpty())
            m_lastInstance = m_launcher->instancesPath() + '/' + selected.first().first().toString();
        return staging->wasSuccessful() ? QString("ok") : staging->failReason();
    }
    // Reads instance.cfg from disk at each call, so tests see what was written and not what the
    // task holds in memory.
    INIFile instanceSettings() const
    {
        INIFile cfg;
        loadFixtureIni(cfg, m_lastInstance + "/instance.cfg");
        return cfg;
    }

private Q_SLOTS:
    void init()
    {
        m_launcher = std::make_unique<GameCreationFixture>();
        QVERIFY(m_launcher->isValid());
        m_source = std::make_unique<QTemporaryDir>();
        m_lastInstance.clear();
    }
    void cleanup()
    {
        m_launcher.reset();
        m_source.reset();
    }

    void everyFileIsCopiedIntoTheGameFolder()
    {
        // Covers the cases a copy could miss: dot files, dot folders at the top and further down,
        // nested folders, and the app's own records next to the game's files.
        for (const char* file : {"instance.json", "folder.jpg", ".ftbapp/version.json", ".ftbapp/logo", "mods/a.jar",
                                 "config/deep/b.toml", ".hidden", "saves/w/.dot/level.dat"})
            writeFile(m_source->filePath(file), QByteArray("bytes of ") + file);
        // Only files make folders in the copy: neither "empty" nor "inner" may turn up in the
        // instance.
        QDir().mkpath(m_source->filePath("empty/inner"));
        QCOMPARE(import(pack()), QString("ok"));
        const QStringList copied = ftbAppFilesBelow(m_lastInstance + "/minecraft");
        QCOMPARE(copied, ftbAppFilesBelow(m_source->path()));
        QCOMPARE(readFile(m_lastInstance + "/minecraft/config/deep/b.toml"), QByteArray("bytes of config/deep/b.toml"));
        QVERIFY(!QFileInfo::exists(m_lastInstance + "/minecraft/empty"));
    }

    // The commit only renames the staged copy into the instances folder, so the copy is on disk before; one that
    // cannot be put there makes no instance.
    void theCopyIsOnDiskBeforeItBecomesAnInstance_data()
    {
        QTest::addColumn<bool>("syncs");
        QTest::newRow("synced") << true;
        QTest::newRow("sync failed") << false;
    }
    // Both rows copy the same files; they differ only in what the sync function answers. A false
    // must end the import with the same reason as a failed copy, and without an instance.
    void theCopyIsOnDiskBeforeItBecomesAnInstance()
    {
        QFETCH(bool, syncs);
        for (const char* file : {"instance.json", "mods/a.jar", "saves/w/region/r.0.0.mca"})
            writeFile(m_source->filePath(file), QByteArray("bytes of ") + file);
        // Announces the expected warning. Qt Test fails the test if the message does not come, so
        // this also checks that the failure is logged.
        if (!syncs)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not put the copy of"));
        // Written on the pool before the task ends, read after.
        auto synced = std::make_shared<QStringList>();
        // Stands in for writing the files through to disk: it records what it was given and
        // answers as the row says. The list is shared, so it stays valid for as long as the task
        // holds the function.
        const QString result = import(pack(), "default", [synced, syncs](const QStringList& files) {
            // Keeps what follows the last "/minecraft/", so a path ending in /minecraft/mods/a.jar
            // becomes mods/a.jar and can be compared with the relative paths of the source.
            for (const QString& file : files)
                *synced << file.section("/minecraft/", -1);
            return syncs;
        });
        QCOMPARE(result, syncs ? QString("ok") : QString("Instance folder copy failed."));
        // The order in which the files were handed over does not matter here; the list to compare
        // with is sorted.
        synced->sort();
        // Holds for both rows: the sync gets the complete set of copied files, also when it then
        // reports a failure.
        QCOMPARE(*synced, ftbAppFilesBelow(m_source->path()));
        QCOMPARE(m_launcher->instances()->count(), syncs ? 1 : 0);
    }

    // The expected components are given as uid, version and an "important" mark. Minecraft comes
    // first with the record's game version, and a supported loader follows with version 0.23.1.
    void settingsAndComponentsFollowTheRecord_data()
    {
        QTest::addColumn<qint64>("playMs");
        QTest::addColumn<QVariant>("jvmArgs");
        QTest::addColumn<int>("loader");
        QTest::addColumn<qint64>("playSeconds");
        QTest::addColumn<QStringList>("components");
        // 999 ms divided by 1000 gives 0: part of a second is cut off, not rounded up.
        QTest::newRow("below a second is dropped, no loader")
            << qint64(999) << QVariant() << 0 << qint64(0) << QStringList{"net.minecraft 1.20.1 important"};
        QTest::newRow("61999 ms, quilt, arguments")
            << qint64(61999) << QVariant("-Xss4m") << int(ModPlatform::Quilt) << qint64(61)
            << QStringList{"net.minecraft 1.20.1 important", "org.quiltmc.quilt-loader 0.23.1 important"};
        // 3000000000 is above 2147483647, the largest signed 32 bit value, so the time has to stay
        // 64 bits wide until it is divided down to 3000000. Empty arguments count the same as
        // none.
        QTest::newRow("past 32 bits, neoforge, empty arguments")
            << qint64(3000000000) << QVariant("") << int(ModPlatform::NeoForge) << qint64(3000000)
            << QStringList{"net.minecraft 1.20.1 important", "net.neoforged 0.23.1 important"};
        QTest::newRow("forge") << qint64(0) << QVariant() << int(ModPlatform::Forge) << qint64(0)
                               << QStringList{"net.minecraft 1.20.1 important", "net.minecraftforge 0.23.1 important"};
        QTest::newRow("fabric") << qint64(0) << QVariant() << int(ModPlatform::Fabric) << qint64(0)
                                << QStringList{"net.minecraft 1.20.1 important",
                                               "net.fabricmc.fabric-loader 0.23.1 important"};
        // A loader type without a component of its own is no error: the import succeeds with
        // Minecraft alone.
        QTest::newRow("another loader adds nothing") << qint64(0) << QVariant() << int(ModPlatform::LiteLoader)
                                                     << qint64(0) << QStringList{"net.minecraft 1.20.1 important"};
    }
    void settingsAndComponentsFollowTheRecord()
    {
        QFETCH(qint64, playMs);
        QFETCH(QVariant, jvmArgs);
        QFETCH(int, loader);
        QFETCH(qint64, playSeconds);
        QFETCH(QStringList, components);
        // The file holds an empty object; what the settings contain comes from the record passed
        // to import().
        writeFile(m_source->filePath("instance.json"), "{}");
        FTBImportAPP::Modpack record = pack();
        record.totalPlayTime = playMs;
        record.jvmArgs = jvmArgs;
        // 0 in the row stands for no loader and leaves loaderType unset. The version below is set
        // all the same, so the first row also shows that a version without a loader adds no
        // component.
        if (loader)
            record.loaderType = ModPlatform::ModLoaderType(loader);
        record.loaderVersion = "0.23.1";
        QCOMPARE(import(record), QString("ok"));
        const INIFile cfg = instanceSettings();
        QCOMPARE(cfg.get("InstanceType", {}).toString(), QString("OneSix"));
        QCOMPARE(cfg.get("totalTimePlayed", {}).toLongLong(), playSeconds);
        // Both an invalid variant and empty text become an empty string here. In either case the
        // override key must be absent from the file, not just false.
        const bool overrides = !jvmArgs.toString().isEmpty();
        QCOMPARE(cfg.contains("OverrideJavaArgs"), overrides);
        QCOMPARE(cfg.get("JvmArgs", {}).toString(), overrides ? jvmArgs.toString() : QString());
        QCOMPARE(cfg.get("name", {}).toString(), QString("Sky"));
        QVERIFY(!cfg.get("ManagedPack", false).toBool());
        QCOMPARE(packComponents(m_lastInstance), components);
    }

    // Only the key "default" is exchanged; a key chosen by the caller is stored as it is.
    void theDefaultIconBecomesTheFtbLogo_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("stored");
        QTest::newRow("default") << "default"
                                 << "ftb_logo";
        QTest::newRow("an installed picture") << "ftb_Sky_5.jpg"
                                              << "ftb_Sky_5.jpg";
    }
    void theDefaultIconBecomesTheFtbLogo()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, stored);
        writeFile(m_source->filePath("instance.json"), "{}");
        QCOMPARE(import(pack(), chosen), QString("ok"));
        QCOMPARE(instanceSettings().get("iconKey", {}).toString(), stored);
    }

    // Linked folders are not followed by the copy: each one is named in the warnings instead of dropped unseen.
    void linkedFoldersAreNamedInTheWarnings_data()
    {
        QTest::addColumn<QStringList>("links");
        QTest::newRow("none") << QStringList{};
        QTest::newRow("one at the top") << QStringList{"saves"};
        // "mods/loop" points back at the source folder itself, so a copy that followed it would
        // find the same tree inside itself over and over.
        QTest::newRow("nested, and one back up the tree") << QStringList{"config/shared", "mods/loop"};
    }
    void linkedFoldersAreNamedInTheWarnings()
    {
        QFETCH(QStringList, links);
        writeFile(m_source->filePath("options.txt"), "o");
        QTemporaryDir outside;
        writeFile(outside.filePath("world/level.dat"), "w");
        QStringList expected;
        for (const QString& link : links) {
            // QFile::link() does not create folders, so the parent, such as "config" for
            // "config/shared", has to exist first.
            QVERIFY(QDir().mkpath(QFileInfo(m_source->filePath(link)).absolutePath()));
            const QString target = link.endsWith("loop") ? m_source->path() : outside.filePath("world");
            QVERIFY(QFile::link(target, m_source->filePath(link)));
            // Links are named relative to the instance. The lists are compared in order, so each
            // row gives its links in the order in which the warnings come.
            expected << QString("The folder %1 of the FTB App instance is a link and was not copied.").arg(link);
        }
        QCOMPARE(import(pack()), QString("ok"));
        QCOMPARE(m_lastWarnings, expected);
        // A skipped link does not end the import; the ordinary file next to it still arrives.
        QCOMPARE(readFile(m_lastInstance + "/minecraft/options.txt"), QByteArray("o"));
    }

    // A file reached through a link is copied only when it lies in the instance; one leading out is named.
    void fileLinksLeadingOutAreNamedAndNotCopied_data()
    {
        QTest::addColumn<bool>("leadsOut");
        QTest::newRow("link to a file of the instance") << false;
        QTest::newRow("link to a file outside") << true;
    }
    void fileLinksLeadingOutAreNamedAndNotCopied()
    {
        QFETCH(bool, leadsOut);
        writeFile(m_source->filePath("options.txt"), "o");
        QTemporaryDir outside;
        writeFile(outside.filePath("id_rsa"), "secret");
        QVERIFY(QDir().mkpath(m_source->filePath("config")));
        // Both links sit at the same place in the instance and differ only in their target, so it
        // is where the link ends that decides about the copy.
        QVERIFY(QFile::link(leadsOut ? outside.filePath("id_rsa") : m_source->filePath("options.txt"),
                            m_source->filePath("config/key.txt")));
        QCOMPARE(import(pack()), QString("ok"));
        const QString copied = m_lastInstance + "/minecraft/config/key.txt";
        // The file is expected in the copy exactly when the link stays inside, and a warning
        // exactly when it does not.
        QCOMPARE(QFileInfo::exists(copied), !leadsOut);
        QCOMPARE(m_lastWarnings,
                 leadsOut ? QStringList{"The file config/key.txt of the FTB App instance is a link leading out of it "
                                        "and was not copied."}
                          : QStringList{});
        // The link's own name holds the content of its target, options.txt.
        if (!leadsOut)
            QCOMPARE(readFile(copied), QByteArray("o"));
    }

    void aFailedCopyWritesNoSettings()
    {
        writeFile(m_source->filePath("mods/a.jar"), "a");
        QTemporaryDir staging;
        // A file where the game folder must go fails the copy, whoever runs the test.
        writeFile(staging.filePath("minecraft"), "in the way");
        PackServices services;
        services.net = m_launcher->services().net();
        services.metadata = m_launcher->services().metadata();
        // Run directly, without the list's staging around it, so the staging path and global
        // settings have to be set by hand. The folder can then still be inspected after the
        // failure.
        FTBImportAPP::PackInstallTask task(services, pack());
        task.setStagingPath(staging.path());
        task.setGlobalSettings(m_launcher->globalSettings());
        task.setName(InstanceName("Sky", QString()));
        task.setIconKey("default");
        // True says only that the task ended; that it failed is shown by the reason checked next.
        QVERIFY(runToEnd(&task, 20000));
        QCOMPARE(task.failReason(), QString("Instance folder copy failed."));
        // The settings are written after the copy, so a failed copy leaves no instance.cfg that
        // would make the folder look like an instance.
        QVERIFY(!QFileInfo::exists(staging.filePath("instance.cfg")));
        QVERIFY(m_launcher->instances()->count() == 0);
    }

    // A task dropped while it copies, then its staging folder's removal: the removal waits until the copy has
    // ended, so nothing of it lands after the folder went.
    void aDroppedCopyEndsBeforeItsStagingFolderGoes()
    {
        for (const char* file : {"instance.json", "mods/a.jar", "config/deep/b.toml"})
            writeFile(m_source->filePath(file), "bytes");
        InstanceList& list = *m_launcher->instances();
        // A staging folder that belongs to the list, because the list is also what has to remove
        // it later.
        const QString stagingPath = stagingFolderOf(list);
        QVERIFY(!stagingPath.isEmpty());
        PackServices services;
        services.net = m_launcher->services().net();
        services.metadata = m_launcher->services().metadata();
        // Held in a unique_ptr so that it can be handed on at the end and destroyed while its copy
        // is still running.
        auto task = std::make_unique<FTBImportAPP::PackInstallTask>(services, pack());
        task->setStagingPath(stagingPath);
        task->setGlobalSettings(m_launcher->globalSettings());
        task->setName(InstanceName("Sky", QString()));
        // Holds the pool run at a chosen point, so that the task is dropped during the copy in
        // each run of the test and not by luck of timing.
        HeldPoolRun run;
        // Held as the walk lists the game folder, before a folder is made or a file copied.
        task->setCopyRunner([point = run.point()](qsizetype count, const std::function<void(qsizetype)>& part) {
            // The hold comes first and the normal pool work after it, so once released the copy
            // goes on as it would without the test.
            point();
            runInPartsOnWorkPool(count, part);
        });
        // The runner has to be set before the start, or the copy would run through without being
        // held.
        task->start();
        // Takes over the task by move, so `task` is empty afterwards and must not be used here
        // again.
        removalWaitsForTheDroppedRun(list, std::move(task), run, stagingPath);
    }
};

QUILL_TEST(FTBAppImportTaskTest)
#include "FTBAppImportTaskTest.moc"
