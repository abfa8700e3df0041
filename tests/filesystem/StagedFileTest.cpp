#include <sys/stat.h>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <stop_token>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "base/Installed.h"
#include "base/SavePathRegistry.h"
#include "filesystem/StagedFile.h"
#include "util/MainThreadCheck.h"

// What a folder scan would see besides the target: leftovers of the staged writes.
namespace {
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
}  // namespace

class StagedFileTest : public QObject
{
    Q_OBJECT
    // These tests drive the helpers themselves, on the main thread.
    const MainThreadCheck::AllowedHere m_allowedHere;

private Q_SLOTS:
    void init()
    {
        // A fresh folder each time, so every test sees only its own files.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_installed.emplace(&m_registry);
    }
    void cleanup() { m_installed.reset(); }

    void commitReplacesTheTarget_data()
    {
        QTest::addColumn<int>("sync");
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<int>("size");
        const int large = 3 * 1024 * 1024;  // grows past what stays unnamed
        QTest::newRow("synced, new target") << int(StagedFile::Sync::BeforeRename) << false << 11;
        QTest::newRow("synced, over old target") << int(StagedFile::Sync::BeforeRename) << true << 11;
        QTest::newRow("unsynced, over old target") << int(StagedFile::Sync::Never) << true << 11;
        QTest::newRow("large, new target") << int(StagedFile::Sync::Never) << false << large;
        QTest::newRow("large, over old target") << int(StagedFile::Sync::BeforeRename) << true << large;
    }
    void commitReplacesTheTarget()
    {
        QFETCH(int, sync);
        QFETCH(bool, targetExists);
        QFETCH(int, size);
        const QString target = m_dir->filePath("file.bin");
        if (targetExists)
            writeFile(target, "old");
        const QByteArray content(size, 'n');
        StagedFile file(target, StagedFile::Sync(sync));
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (qsizetype at = 0; at < content.size(); at += 64 * 1024)
            QCOMPARE(file.write(content.mid(at, 64 * 1024)), qMin<qint64>(64 * 1024, content.size() - at));
        // While it is written, a folder scan sees nothing new, or only a name that scans skip.
        for (const QString& name : filesIn(m_dir->path()))
            QVERIFY2(name == "file.bin" || m_registry.checkQSavePath(m_dir->filePath(name)), qPrintable(name));
        // Until the commit, readers still see the old file.
        QCOMPARE(readFile(target), targetExists ? QByteArray("old") : QByteArray("<missing>"));
        QVERIFY2(file.commit(), qPrintable(file.errorString()));
        QCOMPARE(readFile(target), content);
        QCOMPARE(filesIn(m_dir->path()), QStringList{"file.bin"});
    }

    // A file for secrets is its owner's alone from its creation on, before a byte is in it, whatever the file it
    // replaces allowed; other files get the usual mode.
    void ownerOnlyFromItsCreation_data()
    {
        QTest::addColumn<bool>("ownerOnly");
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<int>("size");
        QTest::newRow("owner only, new target") << true << false << 11;
        QTest::newRow("owner only, over a readable target") << true << true << 11;
        QTest::newRow("owner only, large") << true << false << 3 * 1024 * 1024;
        QTest::newRow("usual mode") << false << false << 11;
    }
    void ownerOnlyFromItsCreation()
    {
        QFETCH(bool, ownerOnly);
        QFETCH(bool, targetExists);
        QFETCH(int, size);
        const QString target = m_dir->filePath("secret.json");
        if (targetExists) {
            writeFile(target, "old");
            QVERIFY(::chmod(QFile::encodeName(target).constData(), 0644) == 0);
        }
        const mode_t mask = ::umask(0);
        ::umask(mask);
        const int expected = ownerOnly ? 0600 : int(0666 & ~mask);
        const auto modeOf = [](int descriptor) {
            struct stat info
            {
            };
            return ::fstat(descriptor, &info) == 0 ? int(info.st_mode & 0777) : -1;
        };
        StagedFile file(target, StagedFile::Sync::Never);
        if (ownerOnly)
            file.setOwnerOnly();
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(modeOf(file.handle()), expected);
        QCOMPARE(file.write(QByteArray(size, 's')), qint64(size));
        QVERIFY2(file.commit(), qPrintable(file.errorString()));
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), expected);
    }

    void cancelAndDestructionLeaveTheTargetAlone()
    {
        const QString target = m_dir->filePath("keep.txt");
        writeFile(target, "old");
        {
            StagedFile cancelled(target, StagedFile::Sync::Never);
            QVERIFY(cancelled.open(QIODevice::WriteOnly));
            cancelled.write("half");
            cancelled.cancelWriting();
            QVERIFY(!cancelled.commit());
            StagedFile abandoned(target, StagedFile::Sync::Never);
            QVERIFY(abandoned.open(QIODevice::WriteOnly));
            abandoned.write("half");
            StagedFile abandonedLarge(target, StagedFile::Sync::Never);
            QVERIFY(abandonedLarge.open(QIODevice::WriteOnly));
            abandonedLarge.write(QByteArray(3 * 1024 * 1024, 'h'));
            abandonedLarge.flush();
        }
        QCOMPARE(readFile(target), QByteArray("old"));
        QCOMPARE(filesIn(m_dir->path()), QStringList{"keep.txt"});
        QVERIFY(!m_registry.checkQSavePath(m_dir->filePath("keep.txt.abc")));
    }

    // The batch sync weighs what the machine holds unwritten against this process's own share: a staged file
    // counts what it wrote until a sync puts it on disk or the file is dropped or handed over.
    void unsyncedBytesCountWhatNoSyncHasPutOnDisk_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("its data synced") << "syncData";
        QTest::newRow("its file system synced") << "syncFileSystem";
        QTest::newRow("committed by a sync") << "commitSynced";
        QTest::newRow("committed unsynced") << "commitUnsynced";
        QTest::newRow("cancelled") << "cancel";
        QTest::newRow("destroyed") << "destroy";
    }
    void unsyncedBytesCountWhatNoSyncHasPutOnDisk()
    {
        QFETCH(QString, ending);
        const qint64 before = StagedFile::unsyncedBytes();
        auto file = std::make_unique<StagedFile>(m_dir->filePath("counted.bin"), ending == "commitUnsynced"
                                                                                     ? StagedFile::Sync::Never
                                                                                     : StagedFile::Sync::BeforeRename);
        QVERIFY(file->open(QIODevice::WriteOnly));
        QCOMPARE(file->write(QByteArray(5000, 'c')), qint64(5000));
        QVERIFY(file->finishWriting());
        QCOMPARE(StagedFile::unsyncedBytes() - before, qint64(5000));
        if (ending == "syncData")
            QVERIFY(file->syncData());
        else if (ending == "syncFileSystem")
            QVERIFY(file->syncFileSystem());
        else if (ending.startsWith("commit"))
            QVERIFY2(file->commit(), qPrintable(file->errorString()));
        else if (ending == "cancel")
            file->cancelWriting();
        else
            file.reset();
        QCOMPARE(StagedFile::unsyncedBytes() - before, qint64(0));
        // A synced file written further counts only what came after its sync.
        if (ending.startsWith("sync")) {
            QCOMPARE(file->write(QByteArray(700, 'd')), qint64(700));
            QVERIFY(file->finishWriting());
            QCOMPARE(StagedFile::unsyncedBytes() - before, qint64(700));
            file->cancelWriting();
            QCOMPARE(StagedFile::unsyncedBytes() - before, qint64(0));
        }
    }

    // A process that ended mid-download leaves its large temporary file; the next start removes exactly those.
    void leftoversOfEndedProcessesAreRemoved()
    {
        const QString folder = m_dir->filePath("libraries/com/example/1.0");
        const QString target = folder + "/example-1.0.jar";
        writeFile(target, "whole");
        QString temporaryName;
        {
            StagedFile cut(target, StagedFile::Sync::Never);
            QVERIFY(cut.open(QIODevice::WriteOnly));
            cut.write(QByteArray(2 * 1024 * 1024, 'h'));
            cut.flush();
            const QStringList files = filesIn(folder);
            QCOMPARE(files.size(), 2);
            temporaryName = files.at(files.at(0) == "example-1.0.jar" ? 1 : 0);
        }
        // What the cut-off write leaves, under the very name it had.
        writeFile(folder + "/" + temporaryName, "half");
        const QStringList kept{"example-1.0.jar", "example-1.0.jar.sha1", "natives-1.0.20230101", "notes.txt"};
        for (const QString& name : kept.mid(1))
            writeFile(folder + "/" + name, "keep");
        writeFile(m_dir->filePath("libraries/other.zip.k2j3h4l5m6n7"), "half");
        // A write of this very process is not touched.
        QCOMPARE(StagedFile::removeLeftovers(m_dir->filePath("libraries"), QDateTime::currentDateTime().addSecs(-60)),
                 0);

        QCOMPARE(StagedFile::removeLeftovers(m_dir->filePath("libraries"), QDateTime::currentDateTime().addSecs(1)), 2);
        QCOMPARE(filesIn(folder), kept);
        QCOMPARE(filesIn(m_dir->filePath("libraries")), QStringList{});
        QCOMPARE(readFile(target), QByteArray("whole"));
    }

    // In the data folder and the instances, which hold the player's files too, the sweep takes only the names
    // this class gives its scratch files, never a link or what lies behind one, and nothing this process wrote.
    void scratchLeftoversGoAndPlayersFilesStay()
    {
        const QString data = m_dir->filePath("data");
        const QString game = data + "/instances/a/.minecraft";
        writeFile(game + "/servers.dat", "servers");
        // What writes cut off by an end leave under the very names they had: a new large file and a replacement.
        const QString index = leaveScratchOf(data + "/metacache");
        const QString servers = leaveScratchOf(game + "/servers.dat");
        QVERIFY(!index.isEmpty() && !servers.isEmpty());
        const QString suffix = index.mid(index.lastIndexOf('.'));
        const QString outside = m_dir->filePath("outside");
        writeFile(outside + "/level.dat" + suffix, "theirs");
        const QStringList players{"instances/a/.minecraft/mods/a.jar.disabled",
                                  "instances/a/.minecraft/options.txt.original",
                                  "instances/a/.minecraft/saves/World/level.dat_old",
                                  "instances/a/.minecraft/backups/world.zip.1704067200000",
                                  "instances/a/.minecraft/config/x.json.abcdefghijklm",
                                  "instances/a/.minecraft/mods/b.jar.3f2a9c1b7d4e",
                                  "instances/a/.minecraft/dir.x" + suffix + "/inside"};
        for (const QString& name : players)
            writeFile(data + "/" + name, "keep");
        QVERIFY(QFile::link(outside + "/level.dat" + suffix, game + "/link.dat" + suffix));
        QVERIFY(QFile::link(outside, game + "/linked"));

        std::stop_source stopped;
        stopped.request_stop();
        QCOMPARE(StagedFile::removeScratchLeftovers(data, QDateTime::currentDateTime().addSecs(1), stopped.get_token()),
                 0);
        QCOMPARE(StagedFile::removeScratchLeftovers(data, QDateTime::currentDateTime().addSecs(-60)), 0);
        QVERIFY(QFileInfo::exists(index) && QFileInfo::exists(servers));

        QCOMPARE(StagedFile::removeScratchLeftovers(data, QDateTime::currentDateTime().addSecs(1)), 2);
        QVERIFY(!QFileInfo::exists(index));
        QVERIFY(!QFileInfo::exists(servers));
        QCOMPARE(readFile(game + "/servers.dat"), QByteArray("servers"));
        for (const QString& name : players)
            QVERIFY2(QFileInfo::exists(data + "/" + name), qPrintable(name));
        QVERIFY(QFileInfo(game + "/link.dat" + suffix).isSymLink());
        QCOMPARE(readFile(outside + "/level.dat" + suffix), QByteArray("theirs"));
    }

    // Every tag handed out, to this class's files and to the copies other writers place beside a target, has
    // the shape the sweep removes: none is left for good by an end that cut its write off.
    void everyScratchTagIsSwept()
    {
        const QString folder = m_dir->filePath("config");
        const int count = 300;
        for (int i = 0; i < count; ++i)
            writeFile(folder + QString("/options%1.txt.").arg(i) + StagedFile::scratchTag(), "cut");
        QCOMPARE(StagedFile::removeScratchLeftovers(folder, QDateTime::currentDateTime().addSecs(1)), count);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A copy placed beside its target for a rename carries its source's time: made by this process, it stays
    // however old that time is.
    void aCopyWithAnOlderTimeMadeSinceTheStartStays()
    {
        const QString copy = m_dir->filePath("mods/a.jar.") + StagedFile::scratchTag();
        writeFile(copy, "copied");
        {
            QFile file(copy);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-30), QFileDevice::FileModificationTime));
        }
        QCOMPARE(StagedFile::removeScratchLeftovers(m_dir->path(), QDateTime::currentDateTime().addSecs(-60)), 0);
        QVERIFY(QFileInfo::exists(copy));
    }

    void failedRenameKeepsTargetAndRemovesTemporary()
    {
        // A folder in the target's place cannot be replaced by a file.
        const QString target = m_dir->filePath("taken");
        QVERIFY(QDir(m_dir->path()).mkdir("taken"));
        writeFile(target + "/inside", "x");
        StagedFile file(target, StagedFile::Sync::Never);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("data");
        QVERIFY(!file.commit());
        QVERIFY(!file.errorString().isEmpty());
        QVERIFY(QFileInfo(target).isDir());
        QCOMPARE(filesIn(m_dir->path()), QStringList());
    }

    void opensOnlyOnceForWriting()
    {
        StagedFile readOnly(m_dir->filePath("r"), StagedFile::Sync::Never);
        QVERIFY(!readOnly.open(QIODevice::ReadOnly));
        StagedFile twice(m_dir->filePath("t"), StagedFile::Sync::Never);
        QVERIFY(twice.open(QIODevice::WriteOnly));
        QVERIFY(!twice.open(QIODevice::WriteOnly));
    }

private:
    // Writes more than stays unnamed to `target` and ends the write, then puts back what it leaves when a process
    // end cuts it off: its scratch file, under its name. The scratch file's path, empty when none was named.
    static QString leaveScratchOf(const QString& target)
    {
        const QString folder = QFileInfo(target).absolutePath();
        QDir().mkpath(folder);
        const QStringList before = filesIn(folder);
        QString scratch;
        {
            StagedFile cut(target, StagedFile::Sync::Never);
            if (!cut.open(QIODevice::WriteOnly))
                return {};
            cut.write(QByteArray(2 * 1024 * 1024 + 100 * 1024, 'h'));
            cut.flush();
            for (const QString& name : filesIn(folder))
                if (!before.contains(name))
                    scratch = folder + "/" + name;
        }
        if (!scratch.isEmpty())
            writeFile(scratch, "half");
        return scratch;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    SavePathRegistry m_registry;
    std::optional<Installed<SavePathRegistry>::Scope> m_installed;
};

QUILL_TEST(StagedFileTest)
#include "StagedFileTest.moc"
