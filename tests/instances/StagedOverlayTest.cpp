#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <utility>

#include "FolderSnapshot.h"
#include "InstanceFixture.h"
#include "InstancesLoadedHere.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "UpdateFaultScope.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/StdPath.h"
#include "instances/EntryPrint.h"
#include "instances/InstanceList.h"
#include "instances/OldFilesAside.h"
#include "instances/StagedOverlay.h"
#include "instances/UpdateClaim.h"
#include "tasks/DurableWrites.h"
#include "tasks/PoolWork.h"
#include "util/MainThreadCheck.h"

// An update's staged folder laid over its instance: all of the new version, or the instance byte for byte as it
// was; and what an update set aside comes back after a run that ended half-way.
class StagedOverlayTest : public QObject
{
    Q_OBJECT
    // These tests call work the launcher runs on the pool directly, on the main thread.
    const MainThreadCheck::AllowedHere m_allowedHere;

    QTemporaryDir m_dir;
    QString m_instance;
    QString m_staging;
    QString m_aside;
    QString m_outside;

    // The open or final record of the highest generation in the aside folder; the first generation's name where
    // there is none.
    QString standingRecord(const QString& kind) const
    {
        const QRegularExpression name(QString("^moves\\.(?:([1-9][0-9]*)\\.)?%1$").arg(kind));
        qint64 highest = -1;
        QString found;
        for (const QString& entry : QDir(m_aside).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            const QRegularExpressionMatch match = name.match(entry);
            const qint64 generation = match.captured(1).toLongLong();
            if (match.hasMatch() && generation > highest) {
                highest = generation;
                found = entry;
            }
        }
        return m_aside + '/' + (found.isEmpty() ? QString("moves.1.%1").arg(kind) : found);
    }
    QString record() const { return standingRecord("json"); }
    QString finalRecord() const { return standingRecord("final"); }

    // What `instance` holds once the staged folder is laid over it.
    QMap<QString, QByteArray> laidOver(QMap<QString, QByteArray> instance) const
    {
        const auto staged = folderSnapshot(m_staging);
        for (auto it = staged.cbegin(); it != staged.cend(); ++it)
            instance.insert(it.key(), it.value());
        return instance;
    }

    // Each file below `root` by the number of its inode: a file renamed keeps it, a copy does not.
    static QHash<QString, quint64> inodes(const QString& root)
    {
        QHash<QString, quint64> found;
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            struct stat info
            {
            };
            if (::lstat(QFile::encodeName(path).constData(), &info) == 0)
                found.insert(QDir(root).relativeFilePath(path), quint64(info.st_ino));
        }
        return found;
    }

    // What an older release's update cut short left after setting `originals` aside before its commit, as "0",
    // "1"... in the aside folder: its record and the moves it names, which it returns; nothing when they could not
    // be made.
    std::optional<QList<OldFilesAside::Move>> setAsideByARunCutShort(const QStringList& originals)
    {
        QList<OldFilesAside::Move> moves;
        for (const QString& original : originals)
            moves.append({original, m_aside + '/' + QString::number(moves.size()), EntryPrint::nothing()});
        if (!QDir().mkpath(m_aside) || !OldFilesAside::writeRecord(m_aside, {m_instance, moves}))
            return std::nullopt;
        for (const OldFilesAside::Move& move : std::as_const(moves))
            if (!QFile::rename(move.original, move.aside))
                return std::nullopt;
        return moves;
    }

    // Settles what a run cut short left, at the next start or by the next update of the instance before it
    // commits: a finished update holds the next one back no more than no record would; an undone one does.
    void settleAsTheNextRunDoes(bool byNextUpdate, bool finished)
    {
        const QString instances = QFileInfo(m_instance).path();
        const QString keptRoot = QFileInfo(m_aside).path();
        if (byNextUpdate) {
            const OldFilesAside::Earlier earlier =
                OldFilesAside::settleRecordsOf(keptRoot, instances, m_instance, keptRoot + "/next");
            QCOMPARE(earlier.undone, finished ? QStringList() : QStringList{m_aside});
            QCOMPARE(earlier.kept, QStringList());
        } else {
            OldFilesAside::recover(keptRoot, instances);
        }
    }

    // Commits the staged folder as a run that stops before the old files and the final record go.
    bool commitLeavingTheFinalRecord(const QStringList& takeOut = {})
    {
        const StagedOverlay::Result result = StagedOverlay::apply(m_staging, m_instance, m_aside, takeOut);
        if (!result.placed || !QFileInfo::exists(finalRecord())) {
            qWarning() << "The commit ended otherwise:" << result.problem;
            return false;
        }
        return true;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        const QString root = m_dir.path() + "/" + QTest::currentTestFunction() + "/" + QTest::currentDataTag();
        m_instance = root + "/instances/pack";
        m_staging = root + "/instances/.tmp/abc123";
        m_aside = root + "/instances/.old-files/abc123";
        m_outside = root + "/outside";
        // With its id written already, loading the instance writes nothing into its folder.
        writeFile(m_instance + "/instance.cfg", "name=Pack 1\nuuid=5b3f1c9e-2a7d-4c1e-9f00-0d6a1b2c3d4e\n");
        writeFile(m_instance + "/ovx-pack.json", "old components");
        writeFile(m_instance + "/minecraft/options.txt", "the player's own options");
        writeFile(m_instance + "/minecraft/mods/kept.jar", "kept");
        writeFile(m_instance + "/minecraft/saves/w/level.dat", "world");
        writeFile(m_outside + "/shared.txt", "shared");

        writeFile(m_staging + "/instance.cfg", "name=Pack 2\n");
        writeFile(m_staging + "/ovx-pack.json", "new components");
        writeFile(m_staging + "/minecraft/options.txt", "the pack's options");
        writeFile(m_staging + "/minecraft/mods/new.jar", "new");
        writeFile(m_staging + "/minecraft/config/new/b.cfg", "b");
        writeFile(m_staging + "/minecraft/resourcepacks/r.zip", "r");
    }

    void aCommitThatFailsLeavesTheInstanceAsItWas_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<bool>("clash");
        QTest::newRow("a player's file where the new version has a folder") << "file for folder" << true;
        QTest::newRow("a link where the new version has a folder") << "link for folder" << true;
        QTest::newRow("a folder where the new version has a file") << "folder for file" << true;
        QTest::newRow("a write that fails half-way") << "locked folder" << false;
        QTest::newRow("no record can be kept") << "no record" << false;
    }
    void aCommitThatFailsLeavesTheInstanceAsItWas()
    {
        QFETCH(QString, obstacle);
        QFETCH(bool, clash);
        std::optional<UpdateFaultScope> faults;
        if (obstacle == "file for folder") {
            writeFile(m_instance + "/minecraft/config/new", "mine");
        } else if (obstacle == "link for folder") {
            QVERIFY(QFile::link(m_outside, m_instance + "/minecraft/resourcepacks"));
        } else if (obstacle == "folder for file") {
            writeFile(m_instance + "/minecraft/mods/new.jar/inside.txt", "mine");
        } else if (obstacle == "locked folder") {
            // Every other entry may be written before this one fails.
            writeFile(m_instance + "/minecraft/config/new/a.cfg", "a");
            faults.emplace([](UpdateFaults::Step step, const QString&, const QString& to) {
                return step != UpdateFaults::Step::Place || !to.endsWith("/config/new/b.cfg");
            });
        } else {
            writeFile(QFileInfo(m_aside).path(), "in the way");
        }
        const auto instanceBefore = folderSnapshot(m_instance);
        const auto outsideBefore = folderSnapshot(m_outside);

        const StagedOverlay::Result result = StagedOverlay::apply(m_staging, m_instance, m_aside);

        QVERIFY(!result.placed);
        QCOMPARE(result.clash, clash);
        QVERIFY(!result.problem.isEmpty());
        QCOMPARE(result.keptIn, QString());
        QCOMPARE(folderSnapshot(m_instance), instanceBefore);
        QCOMPARE(folderSnapshot(m_outside), outsideBefore);
        QVERIFY(!QFileInfo::exists(record()));
    }

    // A commit that fails and gives everything back keeps the record naming its moves until what it gave back is
    // on disk: a start finds nothing of them to undo then.
    void anUndoneCommitStaysRecordedUntilItsUndoIsOnDisk_data()
    {
        QTest::addColumn<bool>("undoOnDisk");
        QTest::newRow("the undo on disk") << true;
        QTest::newRow("the undo not on disk") << false;
    }
    void anUndoneCommitStaysRecordedUntilItsUndoIsOnDisk()
    {
        QFETCH(bool, undoOnDisk);
        const auto instanceBefore = folderSnapshot(m_instance);
        QList<QPair<QString, QString>> placed;
        std::optional<UpdateFaultScope> faults(std::in_place,
                                               [&](UpdateFaults::Step step, const QString& from, const QString& to) {
                                                   if (step == UpdateFaults::Step::NamesOnDisk && from == m_instance)
                                                       return undoOnDisk;
                                                   if (step != UpdateFaults::Step::Place)
                                                       return true;
                                                   // Refused after two entries went in, whichever the folders
                                                   // list first.
                                                   if (placed.size() == 2)
                                                       return false;
                                                   placed.append({from, to});
                                                   return true;
                                               });
        QList<QStringList> folderSyncs;
        const StagedOverlay::Result result = StagedOverlay::apply(
            m_staging, m_instance, m_aside, {}, {}, [&](const QStringList& folders, const QStringList& files) {
                if (!folders.isEmpty())
                    folderSyncs.append(folders);
                return FS::syncFoldersAndFiles(folders, files, runInPartsOnWorkPool);
            });
        faults.reset();

        QVERIFY(!result.placed);
        QCOMPARE(folderSnapshot(m_instance), instanceBefore);
        QCOMPARE(folderSyncs.size(), undoOnDisk ? 1 : 0);
        if (undoOnDisk) {
            // Where each entry went back from, where it went back to, and where the replaced files came back from.
            QVERIFY(!placed.isEmpty());
            QVERIFY(folderSyncs.first().contains(QDir::cleanPath(m_aside)));
            for (const auto& [from, to] : std::as_const(placed)) {
                QVERIFY2(folderSyncs.first().contains(QFileInfo(from).path()), qPrintable(from));
                QVERIFY2(folderSyncs.first().contains(QFileInfo(to).path()), qPrintable(to));
            }
        }
        QCOMPARE(QFileInfo::exists(record()), !undoOnDisk);
        if (!undoOnDisk)
            QVERIFY(!OldFilesAside::readRecord(m_aside).moves.isEmpty());
        OldFilesAside::recover(QFileInfo(m_aside).path(), QFileInfo(m_instance).path());
        QCOMPARE(folderSnapshot(m_instance), instanceBefore);
        QVERIFY(!QFileInfo::exists(record()));
    }

    // The staged entries are renamed into place, copied only across file systems; the new names are on disk
    // before the record turns final, and the claim keeps another launcher off the record meanwhile. A commit that fails
    // gives the staged folder its entries back for the next try; one cut short is undone at the next start.
    void aCommitMovesTheStagedEntriesIntoPlace_data()
    {
        QTest::addColumn<int>("renameError");
        QTest::addColumn<QString>("during");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("on one file system") << 0 << "nothing"
                                            << "renamed";
        QTest::newRow("across file systems") << EXDEV << "nothing"
                                             << "copied";
        QTest::newRow("a rename the system refuses") << EACCES << "nothing"
                                                     << "as it was";
        QTest::newRow("new names that cannot be put on disk") << 0 << "sync fails"
                                                              << "as it was";
        // The record still names the commit's moves then: no second commit may be laid over it.
        QTest::newRow("neither the new names nor the undo reach the disk") << 0 << "no folder sync"
                                                                           << "as it was";
        QTest::newRow("another launcher settles records meanwhile") << 0 << "settling"
                                                                    << "renamed";
        QTest::newRow("cut short half-way, then started again") << 0 << "crash"
                                                                << "as it was";
    }
    void aCommitMovesTheStagedEntriesIntoPlace()
    {
        QFETCH(int, renameError);
        QFETCH(QString, during);
        QFETCH(QString, outcome);
        const QString instances = QFileInfo(m_instance).path();
        const QString keptRoot = QFileInfo(m_aside).path();
        const auto instanceBefore = folderSnapshot(m_instance);
        const auto stagedBefore = folderSnapshot(m_staging);
        const auto instanceAfter = laidOver(instanceBefore);
        const QHash<QString, quint64> stagedInodes = inodes(m_staging);
        const QHash<QString, quint64> instanceInodes = inodes(m_instance);

        // Refused where it is asked about options.txt, which is renamed after others.
        UpdateFaults::setRenameSeam([&](const QString& from, const QString&) {
            return renameError == EACCES && !from.endsWith("/options.txt") ? 0 : renameError;
        });
        // A crash: no write goes after the fourth, and nothing is undone.
        int writes = 0;
        bool crashed = false;
        std::optional<UpdateFaultScope> faults;
        if (during == "crash")
            faults.emplace([&](UpdateFaults::Step, const QString&, const QString&) {
                crashed = crashed || ++writes > 4;
                return !crashed;
            });
        // Whether the record that takes the update back is open, on disk, when its undo begins.
        std::optional<bool> openAtUndo;
        if (during == "sync fails" || during == "no folder sync")
            faults.emplace([&](UpdateFaults::Step step, const QString& from, const QString& to) {
                if (step == UpdateFaults::Step::Move && from != finalRecord() && to.startsWith(m_staging) &&
                    !openAtUndo)
                    openAtUndo = QFileInfo::exists(record()) && !QFileInfo::exists(finalRecord());
                return true;
            });
        // Each wait on the disk: the staged data beside the record, the copies' data, then the new names with the
        // record's final name.
        int syncs = 0;
        bool finalWhileNamesSync = true;
        bool copiesBeforeFinal = true;
        QStringList syncedFolders;
        QStringList syncedFiles;
        const auto sync = [&](const QStringList& folders, const QStringList& files) {
            ++syncs;
            syncedFiles << files;
            if (syncs > 1 && !files.isEmpty())
                copiesBeforeFinal = copiesBeforeFinal && folders.isEmpty() && QFileInfo::exists(record());
            // The first folders to sync are the new names'; an undo's come after them.
            const bool namesSync = !folders.isEmpty() && syncedFolders.isEmpty();
            if (namesSync) {
                finalWhileNamesSync = QFileInfo::exists(finalRecord()) && !QFileInfo::exists(record());
                syncedFolders = folders;
            }
            if (during == "settling")
                OldFilesAside::recover(keptRoot, instances);
            if (during == "no folder sync" && !folders.isEmpty())
                return false;
            return (during != "sync fails" || !namesSync) && FS::syncFoldersAndFiles(folders, files);
        };

        // The settings are written again just before the commit, without a sync of their own.
        const StagedOverlay::Result result =
            StagedOverlay::apply(m_staging, m_instance, m_aside, {}, {m_staging + "/instance.cfg"}, sync);
        UpdateFaults::setRenameSeam({});
        faults.reset();

        QCOMPARE(result.placed, outcome != "as it was");
        QVERIFY(!result.clash);
        // Unrelated files are neither touched nor written again.
        const QHash<QString, quint64> inodesAfter = inodes(m_instance);
        for (const QString& unrelated : {QString("minecraft/mods/kept.jar"), QString("minecraft/saves/w/level.dat")})
            QCOMPARE(inodesAfter.value(unrelated), instanceInodes.value(unrelated));
        if (result.placed) {
            QCOMPARE(folderSnapshot(m_instance), instanceAfter);
            QVERIFY(!QFileInfo::exists(record()));
            // Left, with the old files, for the end of the commit.
            QVERIFY(QFileInfo::exists(finalRecord()));
            QCOMPARE(syncs, outcome == "copied" ? 3 : 2);
            // The record stays, final, until the new names are on disk; a copy's data is on disk before that.
            QVERIFY(finalWhileNamesSync);
            QVERIFY(copiesBeforeFinal);
            QStringList folders{m_aside,
                                m_instance,
                                m_instance + "/minecraft",
                                m_instance + "/minecraft/mods",
                                m_instance + "/minecraft/config",
                                m_instance + "/minecraft/config/new",
                                m_instance + "/minecraft/resourcepacks"};
            folders.sort();
            syncedFolders.sort();
            QCOMPARE(syncedFolders, folders);
            QStringList copies{m_staging + "/instance.cfg"};
            for (auto it = stagedInodes.cbegin(); it != stagedInodes.cend(); ++it) {
                const bool sameFile = inodesAfter.value(it.key()) == it.value();
                QCOMPARE(sameFile, outcome == "renamed");
                if (outcome == "copied")
                    copies << m_instance + "/" + it.key();
            }
            // What was renamed was on disk since it was staged: only the settings' data (beside the record) and
            // the copies' data (with the names) wait.
            copies.sort();
            syncedFiles.sort();
            QCOMPARE(syncedFiles, copies);
            QCOMPARE(inodes(m_staging).isEmpty(), outcome == "renamed");
            return;
        }
        if (during == "crash" || during == "no folder sync") {
            QCOMPARE(result.keptIn, m_aside);
            QVERIFY(QFileInfo::exists(record()));
            if (during == "no folder sync")
                QVERIFY2(result.problem.endsWith(" the next start finishes putting it back."),
                         qPrintable(result.problem));
            // The next start deletes the staging area whole, then undoes what the record names.
            QVERIFY(FS::deletePath(instances + "/.tmp"));
            OldFilesAside::recover(keptRoot, instances);
            QVERIFY(!QFileInfo::exists(m_aside));
        } else {
            QVERIFY2(result.problem.endsWith("; the instance is as it was."), qPrintable(result.problem));
            QCOMPARE(result.keptIn, QString());
            QVERIFY(!QFileInfo::exists(record()));
            QVERIFY(!QFileInfo::exists(finalRecord()));
            if (during == "sync fails")
                QCOMPARE(openAtUndo, std::optional<bool>(true));
            // Given back, so that the commit can be tried again.
            QCOMPARE(folderSnapshot(m_staging), stagedBefore);
            QCOMPARE(inodes(m_staging), stagedInodes);
        }
        QCOMPARE(folderSnapshot(m_instance), instanceBefore);
        QCOMPARE(inodes(m_instance), instanceInodes);
    }

    // A run cut short while the record goes to disk beside the staged data: the next start finds the old version
    // whole.
    void aRunCutShortWhileTheRecordGoesToDiskEndsInTheOldVersion()
    {
        const QString instances = QFileInfo(m_instance).path();
        const auto instanceBefore = folderSnapshot(m_instance);
        // What the disk holds when the run stops there.
        const std::filesystem::path leftBehind = FS::toStdPath(instances + ".left");
        const auto sync = [&](const QStringList& folders, const QStringList& files) {
            if (folders.isEmpty() && !std::filesystem::exists(leftBehind))
                std::filesystem::copy(
                    FS::toStdPath(instances), leftBehind,
                    std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
            return FS::syncFoldersAndFiles(folders, files);
        };

        const StagedOverlay::Result result =
            StagedOverlay::apply(m_staging, m_instance, m_aside, {}, {m_staging + "/instance.cfg"}, sync);
        QVERIFY2(result.placed, qPrintable(result.problem));
        QVERIFY(std::filesystem::exists(leftBehind));

        // The next start of the run that stopped: the staging area goes whole, then the list settles the records.
        QVERIFY(FS::deletePath(instances));
        std::filesystem::rename(leftBehind, FS::toStdPath(instances));
        QVERIFY(FS::deletePath(instances + "/.tmp"));
        OldFilesAside::recover(QFileInfo(m_aside).path(), instances);

        QCOMPARE(folderSnapshot(m_instance), instanceBefore);
        QVERIFY(!QFileInfo::exists(m_aside));
    }

    // Once the record is left, the next start takes the update back: a commit whose record cannot go is no
    // success. Where the old files cannot come back either, the record brings them back at the next start.
    void aCommitWhoseRecordCannotGoFails()
    {
        const auto instanceBefore = folderSnapshot(m_instance);
        // Once the record is refused, the undo cannot take what it set aside out of the folder either.
        bool undoing = false;
        std::optional<UpdateFaultScope> faults(
            std::in_place, [&](UpdateFaults::Step step, const QString& from, const QString&) {
                if (step == UpdateFaults::Step::DropRecord)
                    undoing = true;
                return !undoing || (step != UpdateFaults::Step::DropRecord && !from.startsWith(m_aside + "/"));
            });

        const StagedOverlay::Result result = StagedOverlay::apply(m_staging, m_instance, m_aside);
        faults.reset();

        QVERIFY(!result.placed);
        QVERIFY(!result.problem.isEmpty());
        QCOMPARE(result.keptIn, m_aside);
        OldFilesAside::recover(QFileInfo(m_aside).path(), QFileInfo(m_instance).path());
        QCOMPARE(folderSnapshot(m_instance), instanceBefore);
        QVERIFY(!QFileInfo::exists(m_aside));
    }

    // A run cut short once the record is final: where every name of the update reached the disk (all it put stands,
    // or an old file went), the next start finishes it and the old files go; where one did not, or a copy is cut
    // short, it undoes the update whole.
    void aRunCutShortOnceTheRecordIsFinal_data()
    {
        QTest::addColumn<QString>("onDisk");
        // The old options were taken away before the commit, by an older release, and the new version brings them
        // again.
        QTest::addColumn<bool>("shippedAgain");
        QTest::addColumn<bool>("finished");
        // Settled at the next start, or by the next update of the instance before it commits.
        QTest::addColumn<bool>("byNextUpdate");
        for (const bool byNextUpdate : {false, true}) {
            const char* by = byNextUpdate ? ", settled by the next update" : "";
            QTest::addRow("every name%s", by) << "every name" << false << true << byNextUpdate;
            QTest::addRow("every name, a file shipped again%s", by) << "every name" << true << true << byNextUpdate;
            QTest::addRow("a new file's name missing%s", by) << "no new file" << false << false << byNextUpdate;
            QTest::addRow("a replaced file's move aside missing%s", by)
                << "no move aside" << false << false << byNextUpdate;
            QTest::addRow("a copied folder cut short%s", by) << "copy cut short" << false << false << byNextUpdate;
        }
        // Cut short while the old files and the record go side by side.
        QTest::newRow("old files partly gone, a file shipped again")
            << "old files partly gone" << true << true << false;
        // A disk that keeps coarser times than the copy was given: one old file gone tells the names were on disk.
        QTest::newRow("old files partly gone, a copy's time rounded") << "time rounded" << false << true << false;
    }
    void aRunCutShortOnceTheRecordIsFinal()
    {
        QFETCH(QString, onDisk);
        QFETCH(bool, shippedAgain);
        QFETCH(bool, finished);
        QFETCH(bool, byNextUpdate);
        const QString instances = QFileInfo(m_instance).path();
        const QString options = m_instance + "/minecraft/options.txt";
        const auto instanceBefore = folderSnapshot(m_instance);
        const auto instanceAfter = laidOver(instanceBefore);
        // An older release set the old files aside before its commit, which shipped one of them again.
        if (shippedAgain)
            QVERIFY(setAsideByARunCutShort({options}));
        if (onDisk == "copy cut short" || onDisk == "time rounded")
            UpdateFaults::setRenameSeam([onDisk](const QString& from, const QString&) {
                return from.endsWith(onDisk == "time rounded" ? "/options.txt" : "/config") ? EXDEV : 0;
            });
        const bool left = commitLeavingTheFinalRecord();
        UpdateFaults::setRenameSeam({});
        QVERIFY(left);
        const QStringList oldFiles = QDir(m_aside).entryList(QDir::Files);
        const auto oldFileHolding = [&](const QByteArray& content) {
            for (const QString& name : oldFiles) {
                if (readFile(m_aside + "/" + name) == content)
                    return m_aside + "/" + name;
            }
            return QString();
        };
        if (onDisk == "no new file") {
            QVERIFY(QFile::remove(m_instance + "/minecraft/mods/new.jar"));
        } else if (onDisk == "no move aside") {
            const QString oldOptions = oldFileHolding("the player's own options");
            QVERIFY(!oldOptions.isEmpty());
            QVERIFY(QFile::remove(options));
            QVERIFY(QFile::rename(oldOptions, options));
        } else if (onDisk == "copy cut short") {
            QVERIFY(QFile::remove(m_instance + "/minecraft/config/new/b.cfg"));
        } else if (onDisk == "time rounded") {
            const std::filesystem::path copy = FS::toStdPath(options);
            std::filesystem::last_write_time(copy, std::filesystem::last_write_time(copy) - std::chrono::seconds(1));
            QVERIFY(QFile::remove(oldFileHolding("old components")));
        } else if (onDisk != "every name") {
            // The old options went first.
            QVERIFY(QFile::remove(oldFileHolding("the player's own options")));
        }

        // The next start deletes the staging area whole, then settles the record.
        QVERIFY(FS::deletePath(instances + "/.tmp"));
        settleAsTheNextRunDoes(byNextUpdate, finished);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(folderSnapshot(m_instance), finished ? instanceAfter : instanceBefore);
        QVERIFY(!QFileInfo::exists(m_aside));
    }

    // The old files a commit takes out stay in place until it is final. A run cut short with the record final
    // finishes at the next start where every new name stands, whatever of the old files went already: the rest go;
    // where a new name is missing, the update is undone and every old file is still there.
    void anOldFileLeftInPlaceGoesAtTheNextStartWhereTheUpdateIsWhole_data()
    {
        QTest::addColumn<QString>("cutShort");
        QTest::addColumn<bool>("byNextUpdate");
        QTest::addColumn<bool>("finished");
        for (const bool byNextUpdate : {false, true}) {
            const char* by = byNextUpdate ? ", settled by the next update" : "";
            QTest::addRow("before any old file went%s", by) << "none gone" << byNextUpdate << true;
            QTest::addRow("once one old file went%s", by) << "one gone" << byNextUpdate << true;
            // A disk that keeps coarser times than a copy was given: the old file gone tells the names were on disk.
            QTest::addRow("once one old file went, a copy's time rounded%s", by)
                << "one gone, time rounded" << byNextUpdate << true;
            QTest::addRow("a new file's name missing%s", by) << "no new file" << byNextUpdate << false;
        }
    }
    void anOldFileLeftInPlaceGoesAtTheNextStartWhereTheUpdateIsWhole()
    {
        QFETCH(QString, cutShort);
        QFETCH(bool, byNextUpdate);
        QFETCH(bool, finished);
        const QString instances = QFileInfo(m_instance).path();
        const QString kept = m_instance + "/minecraft/mods/kept.jar";
        const QString world = m_instance + "/minecraft/saves/w/level.dat";
        const auto instanceBefore = folderSnapshot(m_instance);
        auto instanceFinished = laidOver(instanceBefore);
        instanceFinished.remove("minecraft/mods/kept.jar");
        instanceFinished.remove("minecraft/saves/w/level.dat");
        if (cutShort == "one gone, time rounded")
            UpdateFaults::setRenameSeam(
                [](const QString& from, const QString&) { return from.endsWith("/options.txt") ? EXDEV : 0; });
        const bool left = commitLeavingTheFinalRecord({kept, world});
        UpdateFaults::setRenameSeam({});
        QVERIFY(left);
        QVERIFY(QFileInfo::exists(kept) && QFileInfo::exists(world));
        if (cutShort.startsWith("one gone"))
            QVERIFY(QFile::remove(kept));
        if (cutShort == "one gone, time rounded") {
            const std::filesystem::path copy = FS::toStdPath(m_instance + "/minecraft/options.txt");
            std::filesystem::last_write_time(copy, std::filesystem::last_write_time(copy) - std::chrono::seconds(1));
        } else if (cutShort == "no new file")
            QVERIFY(QFile::remove(m_instance + "/minecraft/mods/new.jar"));

        QVERIFY(FS::deletePath(instances + "/.tmp"));
        settleAsTheNextRunDoes(byNextUpdate, finished);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(folderSnapshot(m_instance), finished ? instanceFinished : instanceBefore);
        QVERIFY(!QFileInfo::exists(m_aside));
    }

    // A start removes an old file left in place only once it has put the update's names on disk, and never where
    // the instance went as a whole: the record waits for it.
    void aStartRemovesTheOldFilesLeftInPlaceOnlyOverAWholeUpdate_data()
    {
        QTest::addColumn<QString>("since");
        QTest::newRow("the update's names cannot go to disk") << "names refused";
        QTest::newRow("the instance went as a whole") << "instance moved";
    }
    void aStartRemovesTheOldFilesLeftInPlaceOnlyOverAWholeUpdate()
    {
        QFETCH(QString, since);
        const QString kept = m_instance + "/minecraft/mods/kept.jar";
        QVERIFY(commitLeavingTheFinalRecord({kept}));
        QVERIFY(FS::deletePath(QFileInfo(m_instance).path() + "/.tmp"));
        const QString moved = m_instance + "-moved";
        if (since == "instance moved")
            QVERIFY(QFile::rename(m_instance, moved));
        {
            const UpdateFaultScope faults([&](UpdateFaults::Step step, const QString& from, const QString&) {
                return since != "names refused" || step != UpdateFaults::Step::NamesOnDisk ||
                       !from.startsWith(m_instance + "/");
            });
            OldFilesAside::recover(QFileInfo(m_aside).path(), QFileInfo(m_instance).path());
        }
        QVERIFY(QFileInfo::exists(since == "instance moved" ? moved + "/minecraft/mods/kept.jar" : kept));
        // The record stays for a later start.
        QVERIFY(!OldFilesAside::readRecord(m_aside).moves.isEmpty());
    }

    // A folder on the way to an old file left in place is made a link elsewhere before the commit ends: what the
    // link leads to is never removed.
    void anOldFileReachedThroughALinkOnceFinalStays()
    {
        const QString old = m_instance + "/minecraft/shaderpacks/old.zip";
        writeFile(old, "old shaders");
        const StagedOverlay::Result result = StagedOverlay::apply(m_staging, m_instance, m_aside, {old});
        QVERIFY(result.placed);
        QCOMPARE(result.takenOut, QStringList{old});
        writeFile(m_outside + "/shaders/old.zip", "someone else's");
        QVERIFY(FS::deletePath(m_instance + "/minecraft/shaderpacks"));
        QVERIFY(QFile::link(m_outside + "/shaders", m_instance + "/minecraft/shaderpacks"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Not removing the old .*shaderpacks/old.zip.* link"));
        const OldFilesAside::Finished finished =
            OldFilesAside::finishCommit(m_aside, m_instance, result.takenOut, runInPartsOnWorkPool);
        QVERIFY(finished.recordGone);
        QCOMPARE(finished.left, QStringList{old});
        QCOMPARE(readFile(m_outside + "/shaders/old.zip"), QByteArray("someone else's"));
        QVERIFY(!QFileInfo::exists(m_aside));
    }

    // The folders the old files left, in the commit or before it, are on disk with the new names: a start finishes
    // an update only where the old files are gone from them.
    void theFoldersTheOldFilesLeftGoToDiskWithTheNames_data()
    {
        QTest::addColumn<bool>("byAnEarlierRun");
        QTest::newRow("taken out by the commit") << false;
        QTest::newRow("set aside by an earlier run") << true;
    }
    void theFoldersTheOldFilesLeftGoToDiskWithTheNames()
    {
        QFETCH(bool, byAnEarlierRun);
        const QString world = m_instance + "/minecraft/saves/w";
        QStringList takeOut{world + "/level.dat"};
        if (byAnEarlierRun) {
            QVERIFY(setAsideByARunCutShort({world + "/level.dat"}));
            takeOut.clear();
        }
        QStringList namesSynced;
        const auto sync = [&](const QStringList& folders, const QStringList& files) {
            if (!folders.isEmpty()) {
                namesSynced.clear();
                for (const QString& folder : folders)
                    namesSynced << QDir::cleanPath(folder);
            }
            return FS::syncFoldersAndFiles(folders, files);
        };
        const StagedOverlay::Result result = StagedOverlay::apply(m_staging, m_instance, m_aside, takeOut, {}, sync);
        QVERIFY(result.placed);
        if (byAnEarlierRun) {
            QVERIFY(!QFileInfo::exists(world + "/level.dat"));
            QVERIFY2(namesSynced.contains(QDir::cleanPath(world)), qPrintable(namesSynced.join(", ")));
            return;
        }
        // Taken out by this commit, the file stays until the commit is final, and its removal is on disk before the
        // record goes: without the record, a start would leave the file if it came back.
        QVERIFY(QFileInfo::exists(world + "/level.dat"));
        QStringList steps;
        {
            const UpdateFaultScope faults([&](UpdateFaults::Step step, const QString& from, const QString&) {
                if (step == UpdateFaults::Step::NamesOnDisk && QDir::cleanPath(from) == QDir::cleanPath(world))
                    steps << "world on disk";
                if (step == UpdateFaults::Step::DropRecord)
                    steps << "record goes";
                return true;
            });
            QVERIFY(OldFilesAside::finishCommit(m_aside, m_instance, result.takenOut, runInPartsOnWorkPool).recordGone);
        }
        QVERIFY(!QFileInfo::exists(world + "/level.dat"));
        QVERIFY2(!steps.isEmpty() && steps.first() == "world on disk" && steps.contains("record goes"),
                 qPrintable(steps.join(", ")));
    }

    // The end of a commit: the final record's removal waits on the disk beside the old files' removal. A record
    // that cannot go keeps its folder, which no start then settles: the update stands.
    void theEndOfACommitRemovesTheRecordWithTheOldFiles_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::newRow("all goes") << "";
        QTest::newRow("the record's removal refused") << "removal";
        QTest::newRow("the record's removal not on disk") << "on disk";
    }
    void theEndOfACommitRemovesTheRecordWithTheOldFiles()
    {
        QFETCH(QString, refused);
        const QString instances = QFileInfo(m_instance).path();
        QVERIFY(commitLeavingTheFinalRecord());
        const auto instanceAfter = folderSnapshot(m_instance);
        bool ended = false;
        {
            const UpdateFaultScope faults([&](UpdateFaults::Step step, const QString& from, const QString&) {
                return from != finalRecord() || (step != (refused == "removal" ? UpdateFaults::Step::DropRecord
                                                                               : UpdateFaults::Step::NamesOnDisk) ||
                                                 refused.isEmpty());
            });
            ended = OldFilesAside::finishCommit(m_aside, m_instance, {}, runInPartsOnWorkPool).recordGone;
        }
        QCOMPARE(ended, refused.isEmpty());
        QCOMPARE(QFileInfo::exists(m_aside), !refused.isEmpty());
        if (!refused.isEmpty()) {
            QVERIFY(OldFilesAside::isKept(m_aside));
            // The old files went beside the record all the same.
            for (const QString& name : QDir(m_aside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
                QVERIFY2(OldFilesAside::isRecordName(name), qPrintable(name));
        }

        OldFilesAside::recover(QFileInfo(m_aside).path(), instances);
        QCOMPARE(folderSnapshot(m_instance), instanceAfter);
        QCOMPARE(QFileInfo::exists(m_aside), !refused.isEmpty());
    }

    // A record passed over by a later one must never stand again: it goes, on disk, before the one that stands.
    void aPassedOverRecordGoesBeforeTheOneThatStands_data()
    {
        QTest::addColumn<bool>("staleGoneOnDisk");
        QTest::newRow("each removal on disk") << true;
        QTest::newRow("the passed-over one's removal not on disk") << false;
    }
    void aPassedOverRecordGoesBeforeTheOneThatStands()
    {
        QFETCH(bool, staleGoneOnDisk);
        QVERIFY(QDir().mkpath(m_aside));
        const QList<OldFilesAside::Move> moves{{m_instance + "/minecraft/options.txt", {}, EntryPrint::nothing()}};
        QVERIFY(OldFilesAside::writeRecord(m_aside, {m_instance, moves}));
        const QString first = record();
        const QByteArray firstBytes = readFile(first);
        QVERIFY(OldFilesAside::writeRecord(m_aside, {m_instance, moves + moves}));
        QVERIFY(record() != first);
        QVERIFY(!QFileInfo::exists(first));
        QVERIFY(OldFilesAside::markRecordFinal(m_aside));
        const QString standing = finalRecord();
        writeFile(first, firstBytes);
        QCOMPARE(OldFilesAside::readRecord(m_aside).moves.size(), 2);

        QStringList steps;
        bool dropped = false;
        {
            const UpdateFaultScope faults([&](UpdateFaults::Step step, const QString& from, const QString&) {
                if (step == UpdateFaults::Step::DropRecord)
                    steps << "drop " + QFileInfo(from).fileName();
                if (step != UpdateFaults::Step::NamesOnDisk)
                    return true;
                steps << "on disk, stale one " + QString(QFileInfo::exists(first) ? "there" : "gone") +
                             ", standing one " + (QFileInfo::exists(standing) ? "there" : "gone");
                return staleGoneOnDisk || QFileInfo::exists(first) || !QFileInfo::exists(standing);
            });
            dropped = OldFilesAside::dropRecord(m_aside);
        }
        QCOMPARE(dropped, staleGoneOnDisk);
        QStringList expected{"drop " + QFileInfo(first).fileName(), "on disk, stale one gone, standing one there"};
        if (staleGoneOnDisk)
            expected << "drop " + QFileInfo(standing).fileName() + QString()
                     << "on disk, stale one gone, standing one gone";
        QCOMPARE(steps, expected);
        QCOMPARE(QFileInfo::exists(standing), !staleGoneOnDisk);
    }

    // A start that finishes an update but cannot remove its record keeps the folder: left as it was, the record
    // would take the update back at a later start, once the player had changed the instance.
    void aFinishedRecordThatCannotGoKeepsItsFolder()
    {
        const QString instances = QFileInfo(m_instance).path();
        const QString keptRoot = QFileInfo(m_aside).path();
        QVERIFY(commitLeavingTheFinalRecord());
        const auto instanceAfter = folderSnapshot(m_instance);
        {
            const UpdateFaultScope faults([&](UpdateFaults::Step step, const QString& from, const QString&) {
                return step != UpdateFaults::Step::DropRecord || from != QDir::cleanPath(finalRecord());
            });
            OldFilesAside::recover(keptRoot, instances);
        }
        QVERIFY(OldFilesAside::isKept(m_aside));
        writeFile(m_instance + "/minecraft/mods/new.jar", "rewritten by the game");
        OldFilesAside::recover(keptRoot, instances);
        QCOMPARE(readFile(m_instance + "/minecraft/mods/new.jar"), QByteArray("rewritten by the game"));
        QCOMPARE(folderSnapshot(m_instance).size(), instanceAfter.size());
        QVERIFY(QFileInfo::exists(finalRecord()));
    }

    // A commit whose names cannot be put on disk, and whose record can then be neither opened again nor written
    // open: nothing is undone under a record that a start would take for a finished update, and the folder is kept
    // with it, for no start to settle.
    void aFailedCommitWhoseRecordStaysFinalKeepsEverything()
    {
        const QString instances = QFileInfo(m_instance).path();
        const auto sync = [](const QStringList& folders, const QStringList& files) {
            return folders.isEmpty() && FS::syncFoldersAndFiles(folders, files);
        };
        bool recorded = false;
        StagedOverlay::Result result;
        {
            const UpdateFaultScope faults([&](UpdateFaults::Step step, const QString& from, const QString&) {
                if (step == UpdateFaults::Step::RecordOnDisk)
                    return !std::exchange(recorded, true);
                return step != UpdateFaults::Step::Move || from != QDir::cleanPath(finalRecord());
            });
            result = StagedOverlay::apply(m_staging, m_instance, m_aside, {}, {}, sync);
        }
        QVERIFY(!result.placed);
        QCOMPARE(result.keptIn, m_aside);
        QVERIFY2(result.problem.endsWith("nor put all of the old one back."), qPrintable(result.problem));
        QVERIFY(QFileInfo::exists(finalRecord()));
        QVERIFY(OldFilesAside::isKept(m_aside));
        QCOMPARE(readFile(m_instance + "/minecraft/mods/new.jar"), QByteArray("new"));
        const auto left = folderSnapshot(m_instance);

        OldFilesAside::recover(QFileInfo(m_aside).path(), instances);
        QCOMPARE(folderSnapshot(m_instance), left);
        QVERIFY(QFileInfo::exists(finalRecord()));
    }

    // A final record whose update did not reach the disk is opened again before its undo moves anything: an undo
    // cut short beside a final record would have the start after it finish an update half taken back.
    void anUndoCutShortLeavesItsRecordOpen_data()
    {
        QTest::addColumn<bool>("cutShortAbove");
        QTest::newRow("the record alone") << false;
        // A record written again above the final one, cut short: it goes before the undo sets anything aside that
        // only the final one names.
        QTest::newRow("beside a record cut short above it") << true;
    }
    void anUndoCutShortLeavesItsRecordOpen()
    {
        QFETCH(bool, cutShortAbove);
        const QString instances = QFileInfo(m_instance).path();
        const QString keptRoot = QFileInfo(m_aside).path();
        const auto instanceBefore = folderSnapshot(m_instance);
        QVERIFY(commitLeavingTheFinalRecord());
        if (cutShortAbove)
            writeFile(m_aside + "/moves.99.json", QByteArray(32, '\0'));
        QVERIFY(QFile::remove(m_instance + "/minecraft/mods/new.jar"));
        QVERIFY(FS::deletePath(instances + "/.tmp"));
        {
            // The start stops after the undo's first move back.
            int movesBack = 0;
            const UpdateFaultScope faults([&](UpdateFaults::Step step, const QString& from, const QString& to) {
                return step != UpdateFaults::Step::Move || from == finalRecord() || to.startsWith(m_aside) ||
                       ++movesBack < 2;
            });
            OldFilesAside::recover(keptRoot, instances);
        }
        QVERIFY(QFileInfo::exists(record()));
        QVERIFY(!QFileInfo::exists(finalRecord()));

        OldFilesAside::recover(keptRoot, instances);
        QCOMPARE(folderSnapshot(m_instance), instanceBefore);
        QVERIFY(!QFileInfo::exists(m_aside));
    }

    // The record's name goes to disk before anything it names moves: a crash must never find moved entries
    // without the record that takes them back. A record that cannot go to disk fails the commit untouched.
    void theRecordIsOnDiskBeforeAnythingMoves_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("on disk") << false;
        QTest::newRow("refused") << true;
    }
    void theRecordIsOnDiskBeforeAnythingMoves()
    {
        QFETCH(bool, refused);
        const auto instanceBefore = folderSnapshot(m_instance);
        const auto stagedBefore = folderSnapshot(m_staging);
        QList<UpdateFaults::Step> steps;
        bool recordWrittenWhenAsked = false;
        std::optional<UpdateFaultScope> faults(
            std::in_place, [&](UpdateFaults::Step step, const QString& from, const QString&) {
                steps << step;
                if (step != UpdateFaults::Step::RecordOnDisk)
                    return true;
                recordWrittenWhenAsked = from == record() && QFileInfo::exists(record());
                return !refused;
            });

        const StagedOverlay::Result result = StagedOverlay::apply(m_staging, m_instance, m_aside);
        faults.reset();

        QVERIFY(!steps.isEmpty());
        QCOMPARE(steps.first(), UpdateFaults::Step::RecordOnDisk);
        QVERIFY(recordWrittenWhenAsked);
        QCOMPARE(result.placed, !refused);
        if (!refused) {
            QVERIFY(steps.contains(UpdateFaults::Step::Place));
            return;
        }
        QVERIFY2(result.problem.startsWith("Could not record the update's changes in"), qPrintable(result.problem));
        QCOMPARE(steps.count(UpdateFaults::Step::Move) + steps.count(UpdateFaults::Step::Place), 0);
        QCOMPARE(folderSnapshot(m_instance), instanceBefore);
        QCOMPARE(folderSnapshot(m_staging), stagedBefore);
        QVERIFY(!QFileInfo::exists(record()));
    }

    void aCommitReplacesEntriesAndSetsTheOldOnesAside()
    {
        // A link the player made to a file: replaced as a link, what it leads to stays.
        QVERIFY(QFile::link(m_outside + "/shared.txt", m_instance + "/minecraft/mods/new.jar"));
        const auto outsideBefore = folderSnapshot(m_outside);

        const StagedOverlay::Result result = StagedOverlay::apply(m_staging, m_instance, m_aside);

        QVERIFY2(result.placed, qPrintable(result.problem));
        QCOMPARE(readFile(m_instance + "/instance.cfg"), QByteArray("name=Pack 2\n"));
        QCOMPARE(readFile(m_instance + "/ovx-pack.json"), QByteArray("new components"));
        QCOMPARE(readFile(m_instance + "/minecraft/options.txt"), QByteArray("the pack's options"));
        QCOMPARE(readFile(m_instance + "/minecraft/mods/new.jar"), QByteArray("new"));
        QVERIFY(!QFileInfo(m_instance + "/minecraft/mods/new.jar").isSymLink());
        QCOMPARE(readFile(m_instance + "/minecraft/config/new/b.cfg"), QByteArray("b"));
        QCOMPARE(readFile(m_instance + "/minecraft/mods/kept.jar"), QByteArray("kept"));
        QCOMPARE(readFile(m_instance + "/minecraft/saves/w/level.dat"), QByteArray("world"));
        QCOMPARE(folderSnapshot(m_outside), outsideBefore);
        // Final: no record, so nothing of it is undone at the next start.
        QVERIFY(!QFileInfo::exists(record()));
        QStringList setAside;
        for (const QString& name : QDir(m_aside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
            if (!OldFilesAside::isRecordName(name))
                setAside << readFile(m_aside + "/" + name);
        }
        setAside.sort();
        QCOMPARE(setAside.size(), 4);
    }

    // An old file leaves the instance only once the commit's record is whole on disk: a commit whose record is
    // refused, or left empty, takes nothing out, and the next start finds the old file where it was.
    void theOldFilesGoOnlyOnceTheCommitsRecordIsOnDisk_data()
    {
        QTest::addColumn<QString>("wait");
        QTest::newRow("on disk") << "on disk";
        QTest::newRow("refused") << "refused";
        QTest::newRow("cut short, the record left empty") << "cut short";
    }
    void theOldFilesGoOnlyOnceTheCommitsRecordIsOnDisk()
    {
        QFETCH(QString, wait);
        const QString instances = QFileInfo(m_instance).absolutePath();
        InstanceFixture fixture;
        {
            const MainThreadCheck::AllowedHere picking;
            m_aside = InstanceList::freeAsidePath(instances);
        }
        const QString old = m_instance + "/minecraft/mods/kept.jar";
        bool recordWholeWhenAsked = false;
        bool oldFileThereWhenAsked = false;
        std::optional<UpdateFaultScope> faults(std::in_place,
                                               [&](UpdateFaults::Step step, const QString&, const QString&) {
                                                   if (step != UpdateFaults::Step::RecordOnDisk)
                                                       return true;
                                                   recordWholeWhenAsked = QFileInfo(record()).size() > 0;
                                                   oldFileThereWhenAsked = QFileInfo::exists(old);
                                                   if (wait == "cut short")
                                                       QFile(record()).resize(0);
                                                   return wait == "on disk";
                                               });
        const StagedOverlay::Result result = StagedOverlay::apply(m_staging, m_instance, m_aside, {old});
        faults.reset();
        QVERIFY(recordWholeWhenAsked);
        QVERIFY(oldFileThereWhenAsked);
        QCOMPARE(result.placed, wait == "on disk");
        // It stays in place until the commit is final.
        QVERIFY(QFileInfo::exists(old));

        QVERIFY(FS::deletePath(instances + "/.tmp"));
        InstanceList list(fixture.globalSettings(), instances);
        loadInstancesHere(list);
        QVERIFY(DurableWrites::waitForAll(10000));
        // A commit that went through is finished: its old file goes.
        QCOMPARE(QFileInfo::exists(old), wait != "on disk");
        if (wait != "on disk")
            QCOMPARE(readFile(old), QByteArray("kept"));
        QCOMPARE(readFile(m_instance + "/minecraft/options.txt"),
                 QByteArray(wait == "on disk" ? "the pack's options" : "the player's own options"));
        QVERIFY(!QFileInfo::exists(m_aside));
    }

    // A run that ended half-way (a crash, a kill) leaves its record; the next start undoes what it names.
    void whatARecordNamesComesBackAtTheNextStart_data()
    {
        QTest::addColumn<QString>("leftover");
        QTest::addColumn<bool>("instanceRestored");
        QTest::addColumn<bool>("asideKept");
        QTest::newRow("old files set aside, then cut short") << "set aside" << true << false;
        QTest::newRow("cut short in the middle of the commit") << "mid commit" << true << false;
        QTest::newRow("a committed update's old files") << "committed" << false << false;
        QTest::newRow("a record naming a file elsewhere") << "elsewhere" << false << true;
        QTest::newRow("a record that cannot be read") << "unreadable" << false << true;
        // A first record's data and name reach the disk in one wait: cut short, it may be left empty, before any
        // move. Beside a moved file, an empty record tells nothing of where it came from.
        QTest::newRow("a first record left empty before any move") << "empty first record" << false << false;
        QTest::newRow("a first record left as zero bytes before any move") << "empty zeros" << false << false;
        QTest::newRow("an empty record beside a moved file") << "empty record, moved file" << false << true;
        // A record that takes another's place is written whole under a new generation's name in one wait.
        QTest::newRow("the commit's record cut short beside the set-aside one") << "commit cut short" << true << false;
        QTest::newRow("an older launcher's record") << "older launcher" << true << false;
        QTest::newRow("a final record beside the one it passed over") << "final over stale" << false << false;
        // Cut short, a record may also keep a beginning of its data.
        QTest::newRow("a first record torn before any move") << "torn first record" << false << false;
        QTest::newRow("the commit's record torn beside the set-aside one") << "commit torn" << true << false;
        QTest::newRow("a torn record beside entries the one before does not name")
            << "torn beside others" << false << true;
        QTest::newRow("a final record below one cut short, its update not on disk")
            << "final below cut short" << true << false;
    }
    void whatARecordNamesComesBackAtTheNextStart()
    {
        QFETCH(QString, leftover);
        QFETCH(bool, instanceRestored);
        QFETCH(bool, asideKept);
        const auto instanceBefore = folderSnapshot(m_instance);
        const QString instances = QFileInfo(m_instance).absolutePath();
        InstanceFixture fixture;
        // Where the list of the run that stopped had its update keep them.
        {
            // The test picks the place itself, as a staging task does on the instances folder's queue.
            const MainThreadCheck::AllowedHere picking;
            m_aside = InstanceList::freeAsidePath(instances);
        }
        QVERIFY(!m_aside.isEmpty());
        const QStringList oldFiles{m_instance + "/minecraft/mods/kept.jar", m_instance + "/minecraft/options.txt"};
        if (leftover == "set aside") {
            QVERIFY(setAsideByARunCutShort(oldFiles));
        } else if (leftover == "mid commit") {
            const auto setAside = setAsideByARunCutShort(oldFiles);
            QVERIFY(setAside);
            // The new version's files half in: one added, the record naming one more not written yet.
            writeFile(m_instance + "/minecraft/options.txt", "the pack's options");
            const QList<OldFilesAside::Move> commit{
                {m_instance + "/minecraft/options.txt", {}, EntryPrint::of(m_instance + "/minecraft/options.txt")},
                {m_instance + "/minecraft/mods/later.jar", {}, EntryPrint::of(m_staging + "/minecraft/mods/new.jar")}};
            QVERIFY(OldFilesAside::writeRecord(m_aside, {m_instance, *setAside + commit}));
        } else if (leftover == "commit cut short") {
            QVERIFY(setAsideByARunCutShort(oldFiles));
            const QString setAsideRecord = record();
            // Its moves wait for it to be whole on disk: none began.
            writeFile(m_aside + "/moves.2.json", QByteArray(64, '\0'));
            QCOMPARE(record(), m_aside + "/moves.2.json");
            QVERIFY(QFileInfo::exists(setAsideRecord));
        } else if (leftover == "commit torn" || leftover == "torn beside others") {
            QVERIFY(setAsideByARunCutShort(oldFiles));
            writeFile(m_aside + "/moves.2.json", readFile(record()).left(40) + QByteArray(24, '\0'));
            if (leftover == "torn beside others")
                writeFile(m_aside + "/c0", "an entry the set-aside did not make");
        } else if (leftover == "final below cut short") {
            const auto setAside = setAsideByARunCutShort(oldFiles);
            QVERIFY(setAside);
            // Final, but the file it put never reached the disk; the record that would undo it was cut short.
            const QList<OldFilesAside::Move> commit{
                {m_instance + "/minecraft/mods/later.jar", {}, EntryPrint::of(m_staging + "/minecraft/mods/new.jar")}};
            QVERIFY(OldFilesAside::writeRecord(m_aside, {m_instance, *setAside + commit}));
            QVERIFY(OldFilesAside::markRecordFinal(m_aside));
            writeFile(m_aside + "/moves.3.json", QByteArray(64, '\0'));
            QVERIFY(OldFilesAside::readRecord(m_aside).final);
        } else if (leftover == "older launcher") {
            QVERIFY(setAsideByARunCutShort(oldFiles));
            QVERIFY(QFile::rename(record(), m_aside + "/moves.json"));
        } else if (leftover == "final over stale") {
            const auto setAside = setAsideByARunCutShort(oldFiles);
            QVERIFY(setAside);
            const QString setAsideRecord = record();
            const QByteArray setAsideBytes = readFile(setAsideRecord);
            // The whole new version in place, its record final; the set-aside's record, passed over, did not go.
            writeFile(m_instance + "/minecraft/options.txt", "the pack's options");
            const QList<OldFilesAside::Move> commit{
                {m_instance + "/minecraft/options.txt", {}, EntryPrint::of(m_instance + "/minecraft/options.txt")}};
            QVERIFY(OldFilesAside::writeRecord(m_aside, {m_instance, *setAside + commit}));
            QVERIFY(!QFileInfo::exists(setAsideRecord));
            QVERIFY(OldFilesAside::markRecordFinal(m_aside));
            writeFile(setAsideRecord, setAsideBytes);
            QVERIFY(OldFilesAside::readRecord(m_aside).final);
        } else if (leftover == "committed") {
            writeFile(m_aside + "/0", "an old file");
        } else if (leftover == "elsewhere") {
            writeFile(m_outside + "/victim.txt", "outside");
            QVERIFY(OldFilesAside::writeRecord(m_aside, {{}, {{m_outside + "/victim.txt", {}, {}}}}));
        } else if (leftover.startsWith("empty")) {
            QVERIFY(QDir().mkpath(m_aside));
            writeFile(record(), leftover.endsWith("zeros") ? QByteArray(40, '\0') : QByteArray());
            if (leftover.endsWith("moved file"))
                writeFile(m_aside + "/0", "an old file");
        } else if (leftover == "torn first record") {
            QVERIFY(QDir().mkpath(m_aside));
            writeFile(record(), "{\"formatVersion\":2,\"instance\":\"" + m_instance.toUtf8() + "\",\"moves\":[{\"orig");
        } else {
            writeFile(record(), "{\"formatVersion\":99,\"moves\":[]}");
        }
        const bool changed =
            QStringList{"set aside",        "mid commit",  "commit cut short",   "older launcher",
                        "final over stale", "commit torn", "torn beside others", "final below cut short"}
                .contains(leftover);
        QCOMPARE(folderSnapshot(m_instance) == instanceBefore, !changed);
        const auto outsideBefore = folderSnapshot(m_outside);

        // The next start deletes the staging area whole; the list settles the rest before its first look.
        QVERIFY(FS::deletePath(instances + "/.tmp"));
        InstanceList list(fixture.globalSettings(), instances);
        loadInstancesHere(list);
        // Whatever the list writes lands before the look.
        QVERIFY(DurableWrites::waitForAll(10000));

        QCOMPARE(folderSnapshot(m_instance) == instanceBefore, instanceRestored || !changed);
        QCOMPARE(folderSnapshot(m_outside), outsideBefore);
        QCOMPARE(QFileInfo::exists(m_aside), asideKept);
        QCOMPARE(list.count(), 1);
    }

    // A commit refused at any of its writes, with an undo refused at its first or at every entry, and a record
    // that can or cannot go: it ends placed, or as it was, or says where the old files are kept; and the next
    // start brings those back. Nine writes: three entries replaced (each moved aside, then placed), a file and
    // two folders added.
    void aFailureAtAnyStepEndsInOneOfTheTwoWholeStates_data()
    {
        QTest::addColumn<int>("failAt");
        QTest::addColumn<QString>("undo");
        QTest::addColumn<bool>("recordStays");
        QTest::addColumn<bool>("takesOut");
        for (const bool takesOut : {false, true}) {
            // The old file the commit takes out stays in place until the commit is final: no write of its own.
            const int writes = 9;
            const char* const oldFiles = takesOut ? ", an old file taken out" : "";
            for (int failAt = 0; failAt <= writes; ++failAt) {
                for (const QString& undo : {QString("none"), QString("first"), QString("every")}) {
                    // No write failed and the record went: nothing is undone. The first write leaves at most a
                    // folder to undo, depending on the order the staged folder is read in.
                    if ((failAt == 0 && undo != "none") || (failAt == 1 && undo != "none"))
                        continue;
                    for (const bool recordStays : {false, true}) {
                        const QString step =
                            failAt == 0 ? QString("no write fails") : QString("write %1 fails").arg(failAt);
                        QTest::addRow("%s, undo fails at %s entry, record %s%s", qPrintable(step), qPrintable(undo),
                                      recordStays ? "stays" : "goes", oldFiles)
                            << failAt << undo << recordStays << takesOut;
                    }
                }
            }
            for (const QString& undo : {QString("first"), QString("every")})
                QTest::addRow("no write fails, record stays, undo fails at %s entry%s", qPrintable(undo), oldFiles)
                    << 0 << undo << true << takesOut;
        }
    }
    void aFailureAtAnyStepEndsInOneOfTheTwoWholeStates()
    {
        QFETCH(int, failAt);
        QFETCH(QString, undo);
        QFETCH(bool, recordStays);
        QFETCH(bool, takesOut);
        QStringList takeOut;
        if (takesOut) {
            // The new version ships one of them again as it stands, to the byte and the second: only its record
            // tells an undo that it is the old one.
            const QString options = m_instance + "/minecraft/options.txt";
            writeFile(options, readFile(m_staging + "/minecraft/options.txt"));
            std::filesystem::last_write_time(
                FS::toStdPath(options),
                std::filesystem::last_write_time(FS::toStdPath(m_staging + "/minecraft/options.txt")));
            takeOut = QStringList{m_instance + "/minecraft/mods/kept.jar", options};
        }
        const auto instanceBefore = folderSnapshot(m_instance);
        const auto outsideBefore = folderSnapshot(m_outside);
        const auto instanceAfter = laidOver(instanceBefore);
        // The start that finds the final record finishes it: the old file goes.
        auto instanceFinished = instanceAfter;
        if (takesOut)
            instanceFinished.remove("minecraft/mods/kept.jar");

        int writes = 0;
        int undoMoves = 0;
        bool undoing = false;
        bool undoRefused = false;
        std::optional<UpdateFaultScope> faults(
            std::in_place, [&](UpdateFaults::Step step, const QString&, const QString&) {
                if (step == UpdateFaults::Step::RecordOnDisk || step == UpdateFaults::Step::NamesOnDisk)
                    return true;
                if (step == UpdateFaults::Step::DropRecord) {
                    undoing = undoing || recordStays;
                    return !recordStays;
                }
                if (!undoing) {
                    undoing = ++writes == failAt;
                    return !undoing;
                }
                ++undoMoves;
                const bool refused = undo == "every" || (undo == "first" && undoMoves == 1);
                undoRefused = undoRefused || refused;
                return !refused;
            });

        const StagedOverlay::Result result = StagedOverlay::apply(m_staging, m_instance, m_aside, takeOut);
        faults.reset();

        QCOMPARE(writes, failAt == 0 ? 9 : failAt);
        QCOMPARE(undoRefused, undo != "none");
        QCOMPARE(result.placed, failAt == 0 && !recordStays);
        QVERIFY(!result.clash);
        if (result.placed) {
            QCOMPARE(result.problem, QString());
            QCOMPARE(folderSnapshot(m_instance), instanceAfter);
        } else if (undoRefused) {
            QVERIFY2(result.problem.startsWith("Could not put the new version in place (") &&
                         result.problem.endsWith("), nor put all of the old one back."),
                     qPrintable(result.problem));
            QCOMPARE(result.keptIn, m_aside);
            QVERIFY(QFileInfo::exists(record()));
        } else {
            // A record that stays still names the commit's moves: the commit is not tried again over it.
            QVERIFY2(result.problem.endsWith(recordStays ? " the next start finishes putting it back."
                                                         : "; the instance is as it was."),
                     qPrintable(result.problem));
            QCOMPARE(result.keptIn, recordStays ? m_aside : QString());
            QCOMPARE(folderSnapshot(m_instance), instanceBefore);
            QCOMPARE(QFileInfo::exists(record()), recordStays);
        }
        if (!result.placed && failAt == 0)
            QVERIFY2(result.problem.contains("its record in " + m_aside + " cannot be marked final"),
                     qPrintable(result.problem));
        QCOMPARE(folderSnapshot(m_outside), outsideBefore);

        // The next start settles what the record still names; a final update stays as it is.
        OldFilesAside::recover(QFileInfo(m_aside).path(), QFileInfo(m_instance).path());
        QCOMPARE(folderSnapshot(m_instance), result.placed ? instanceFinished : instanceBefore);
        QCOMPARE(folderSnapshot(m_outside), outsideBefore);
        QVERIFY(!QFileInfo::exists(m_aside));
    }

    // The next start undoes only what the update put there and is still as it put it, and only below the
    // instances folder by the real place of every folder on the way; what it cannot settle keeps its record.
    void theNextStartUndoesOnlyWhatTheUpdatePut_data()
    {
        QTest::addColumn<QString>("since");
        QTest::addColumn<QString>("instanceAfter");
        QTest::addColumn<bool>("recordKept");
        QTest::addColumn<bool>("asideKept");
        QTest::newRow("nothing happened since") << "nothing"
                                                << "as before the update" << false << false;
        QTest::newRow("the game folder is a link elsewhere now") << "linked game folder"
                                                                 << "as left" << true << true;
        QTest::newRow("a link planted in the instances folder") << "planted link"
                                                                << "as left" << true << true;
        QTest::newRow("the player wrote over the added mod") << "mod changed"
                                                             << "with the player's mod" << false << false;
        QTest::newRow("the player played in the added world") << "world played"
                                                              << "with the player's world" << false << false;
        QTest::newRow("the player put a file where an old one was taken") << "file in old place"
                                                                          << "with the player's file" << false << true;
        QTest::newRow("another launcher's update holds it") << "claimed"
                                                            << "as left" << true << true;
        QTest::newRow("an older launcher's record") << "format 1"
                                                    << "as before the update" << false << true;
        QTest::newRow("an older launcher's record naming two instances") << "two instances"
                                                                         << "as left" << true << true;
    }
    void theNextStartUndoesOnlyWhatTheUpdatePut()
    {
        QFETCH(QString, since);
        QFETCH(QString, instanceAfter);
        QFETCH(bool, recordKept);
        QFETCH(bool, asideKept);
        const QString instances = QFileInfo(m_instance).path();
        const QString game = m_instance + "/minecraft";
        auto expected = folderSnapshot(m_instance);
        // An update cut short: kept.jar set aside, a mod and a world added.
        QVERIFY(QDir().mkpath(m_aside));
        QVERIFY(QFile::rename(game + "/mods/kept.jar", m_aside + "/0"));
        writeFile(game + "/mods/new.jar", "new");
        writeFile(game + "/saves/pack world/level.dat", "the pack's world");
        QList<OldFilesAside::Move> moves{{game + "/mods/kept.jar", m_aside + "/0", EntryPrint::nothing()},
                                         {game + "/mods/new.jar", {}, EntryPrint::of(game + "/mods/new.jar")},
                                         {game + "/saves/pack world", {}, EntryPrint::of(game + "/saves/pack world")}};
        QString recordedInstance = m_instance;
        if (since == "format 1" || since == "two instances") {
            recordedInstance.clear();
            for (OldFilesAside::Move& move : moves)
                move.put = {};
        }
        if (since == "two instances") {
            writeFile(instances + "/other/minecraft/mods/theirs.jar", "theirs");
            moves.append({instances + "/other/minecraft/mods/theirs.jar", {}, {}});
        }
        QVERIFY(OldFilesAside::writeRecord(m_aside, {recordedInstance, moves}));
        if (since == "format 1" || since == "two instances") {
            QByteArray written = readFile(record());
            QVERIFY(written.startsWith("{\"formatVersion\":2,"));
            writeFile(record(), written.replace(0, 18, "{\"formatVersion\":1"));
        }

        std::optional<UpdateClaim> claim;
        if (since == "linked game folder") {
            QVERIFY(QDir().rename(game, m_outside + "/minecraft"));
            QVERIFY(QFile::link(m_outside + "/minecraft", game));
        } else if (since == "planted link") {
            QVERIFY(QDir().rename(m_instance, m_outside + "/pack"));
            QVERIFY(QFile::link(m_outside + "/pack", m_instance));
        } else if (since == "mod changed") {
            writeFile(game + "/mods/new.jar", "the player's own build");
            expected.insert("minecraft/mods/new.jar", "file the player's own build");
        } else if (since == "world played") {
            writeFile(game + "/saves/pack world/region/r.0.0.mca", "the player's building");
            expected.insert("minecraft/saves/pack world", "folder");
            expected.insert("minecraft/saves/pack world/level.dat", "file the pack's world");
            expected.insert("minecraft/saves/pack world/region", "folder");
            expected.insert("minecraft/saves/pack world/region/r.0.0.mca", "file the player's building");
        } else if (since == "file in old place") {
            writeFile(game + "/mods/kept.jar", "the player's new kept.jar");
            expected.insert("minecraft/mods/kept.jar", "file the player's new kept.jar");
        } else if (since == "claimed") {
            claim.emplace(m_aside);
            QVERIFY(claim->isTaken());
        }
        const auto left = folderSnapshot(m_instance);
        const auto outsideBefore = folderSnapshot(m_outside);
        const auto otherBefore = folderSnapshot(instances + "/other");

        // From another run of the launcher, which holds no claim of its own: the system's lock is per opening.
        OldFilesAside::recover(QFileInfo(m_aside).path(), instances);

        if (instanceAfter == "as left")
            QCOMPARE(folderSnapshot(m_instance), left);
        else
            QCOMPARE(folderSnapshot(m_instance), expected);
        QCOMPARE(folderSnapshot(m_outside), outsideBefore);
        QCOMPARE(folderSnapshot(instances + "/other"), otherBefore);
        QCOMPARE(QFileInfo::exists(record()), recordKept);
        QCOMPARE(QFileInfo::exists(m_aside), asideKept);
        if (since == "file in old place")
            QCOMPARE(readFile(m_aside + "/0"), QByteArray("kept"));
    }

    // Files kept aside because they may be the player's are marked so with the mark on disk before the record
    // goes: without either, the next start would delete them. A mark that cannot go to disk keeps the record.
    void theKeptMarkIsOnDiskBeforeTheRecordGoes_data()
    {
        QTest::addColumn<bool>("markSyncs");
        QTest::addColumn<QStringList>("expectedSteps");
        QTest::newRow("on disk") << true << QStringList{"mark on disk, record there", "record goes"};
        QTest::newRow("its name cannot go to disk") << false << QStringList{"mark on disk, record there"};
    }
    void theKeptMarkIsOnDiskBeforeTheRecordGoes()
    {
        QFETCH(bool, markSyncs);
        QFETCH(QStringList, expectedSteps);
        const QString game = m_instance + "/minecraft";
        const QString kept = m_aside + "/kept";
        // An update cut short that set kept.jar aside; the player has put another kept.jar there since.
        QVERIFY(setAsideByARunCutShort({game + "/mods/kept.jar"}));
        writeFile(game + "/mods/kept.jar", "the player's new kept.jar");
        QStringList steps;
        std::optional<UpdateFaultScope> faults(
            std::in_place, [&](UpdateFaults::Step step, const QString& from, const QString&) {
                if (step == UpdateFaults::Step::NamesOnDisk && from == QDir::cleanPath(kept)) {
                    steps << QString("mark on disk, record %1").arg(QFileInfo::exists(record()) ? "there" : "gone");
                    return markSyncs;
                }
                if (step == UpdateFaults::Step::DropRecord)
                    steps << "record goes";
                return true;
            });

        OldFilesAside::recover(QFileInfo(m_aside).path(), QFileInfo(m_instance).path());
        faults.reset();

        QCOMPARE(steps, expectedSteps);
        QCOMPARE(QFileInfo::exists(record()), !markSyncs);
        QCOMPARE(readFile(m_aside + "/0"), QByteArray("kept"));
        QCOMPARE(readFile(game + "/mods/kept.jar"), QByteArray("the player's new kept.jar"));
    }

    // What a start puts back stays recorded until its names are on disk: else the old file could be in neither
    // folder after a crash, and nothing would say where it was. A start that finds it back already puts those names
    // on disk too, before the record goes: the run that put it back may have ended before they were.
    void aPutBackStaysRecordedUntilItsNamesAreOnDisk_data()
    {
        QTest::addColumn<int>("startsRefused");
        QTest::newRow("its names on disk") << 0;
        QTest::newRow("its names not on disk at the first start") << 1;
        QTest::newRow("nor at the second, which finds it back") << 2;
    }
    void aPutBackStaysRecordedUntilItsNamesAreOnDisk()
    {
        QFETCH(int, startsRefused);
        const QString mods = m_instance + "/minecraft/mods";
        const QString kept = mods + "/kept.jar";
        // An update cut short that had set kept.jar aside.
        QVERIFY(setAsideByARunCutShort({kept}));
        const QString keptRoot = QFileInfo(m_aside).path();
        const QString instances = QFileInfo(m_instance).path();
        for (int start = 0; start <= startsRefused; ++start) {
            QStringList synced;
            {
                const UpdateFaultScope faults([&](UpdateFaults::Step step, const QString& from, const QString&) {
                    if (step != UpdateFaults::Step::NamesOnDisk || from != mods)
                        return true;
                    // Asked once the file is back, never before.
                    synced << QString(readFile(kept) == "kept" ? "back" : "not back");
                    return start == startsRefused;
                });
                OldFilesAside::recover(keptRoot, instances);
            }
            QCOMPARE(synced, QStringList{"back"});
            QCOMPARE(readFile(kept), QByteArray("kept"));
            QCOMPARE(QFileInfo::exists(record()), start < startsRefused);
        }
        QVERIFY(!QFileInfo::exists(m_aside));
    }

    // A folder the player removed after an update was cut short: what the update set aside from it stays aside, kept
    // for the player, the rest comes back, and the record goes, so that no later update of the instance is refused.
    void aFolderThePlayerRemovedKeepsWhatWasSetAsideFromIt()
    {
        const QString config = m_instance + "/minecraft/config";
        const QString old = config + "/deep/old.cfg";
        const QString kept = m_instance + "/minecraft/mods/kept.jar";
        writeFile(old, "old");
        QVERIFY(setAsideByARunCutShort({old, kept}));
        QVERIFY(QDir(config).removeRecursively());
        const QString keptRoot = QFileInfo(m_aside).path();
        const QString instances = QFileInfo(m_instance).path();

        OldFilesAside::recover(keptRoot, instances);
        QCOMPARE(readFile(kept), QByteArray("kept"));
        QCOMPARE(readFile(m_aside + "/0"), QByteArray("old"));
        QVERIFY(!QFileInfo::exists(config));
        QVERIFY(!QFileInfo::exists(record()));
        QVERIFY(OldFilesAside::isKept(m_aside));
        const OldFilesAside::Earlier earlier =
            OldFilesAside::settleRecordsOf(keptRoot, instances, m_instance, keptRoot + "/next");
        QVERIFY(earlier.undone.isEmpty());
        QVERIFY(earlier.kept.isEmpty());
    }

    // An instance that went whole (trashed, renamed) keeps the record of its update cut short: it may come back, and
    // is undone then.
    void aRecordWaitsForItsInstanceToComeBack()
    {
        const QString kept = m_instance + "/minecraft/mods/kept.jar";
        QVERIFY(setAsideByARunCutShort({kept}));
        QVERIFY(QDir().rename(m_instance, m_instance + "-away"));
        const QString keptRoot = QFileInfo(m_aside).path();
        const QString instances = QFileInfo(m_instance).path();

        OldFilesAside::recover(keptRoot, instances);
        QVERIFY(QFileInfo::exists(record()));
        QVERIFY(!OldFilesAside::isKept(m_aside));
        QCOMPARE(readFile(m_aside + "/0"), QByteArray("kept"));

        QVERIFY(QDir().rename(m_instance + "-away", m_instance));
        OldFilesAside::recover(keptRoot, instances);
        QCOMPARE(readFile(kept), QByteArray("kept"));
        QVERIFY(!QFileInfo::exists(m_aside));
    }

    // A folder the player removes while a commit that fails is undone: the old file that came from it stays aside,
    // recorded and kept, and the player hears where.
    void aFolderGoneDuringACommitsUndoKeepsItsOldFile()
    {
        const QString old = m_instance + "/minecraft/config/old";
        writeFile(old + "/x.cfg", "the player's x");
        writeFile(m_staging + "/minecraft/config/old/x.cfg", "the pack's x");
        StagedOverlay::Result result;
        {
            const UpdateFaultScope faults([&](UpdateFaults::Step step, const QString&, const QString& to) {
                if (step != UpdateFaults::Step::Place || !to.endsWith("/config/old/x.cfg"))
                    return true;
                // The replaced x.cfg is aside by now; its folder goes before the undo.
                QDir(old).removeRecursively();
                return false;
            });
            result = StagedOverlay::apply(m_staging, m_instance, m_aside);
        }
        QVERIFY(!result.placed);
        QCOMPARE(result.keptIn, m_aside);
        QVERIFY2(result.problem.contains("nor put all of the old one back"), qPrintable(result.problem));
        QVERIFY(folderSnapshot(m_aside).values().contains("file the player's x"));
        QVERIFY(QFileInfo::exists(record()));
    }

    // The old files a new version drops go aside in the commit, recorded with its own moves: files and links only,
    // each once, none reached through a link, none outside the instance; a file where the new version has a folder
    // is out of its way first. A commit that fails brings them back.
    void aCommitTakesOutTheOldFilesItIsGiven_data()
    {
        QTest::addColumn<QString>("fails");
        QTest::newRow("the commit goes through") << "";
        QTest::newRow("a new file cannot be placed") << "/mods/new.jar";
        QTest::newRow("an old file in a new folder's way cannot be set aside") << "/resourcepacks";
        QTest::newRow("an old file cannot go once the commit is final") << "/mods/dangling.jar";
    }
    void aCommitTakesOutTheOldFilesItIsGiven()
    {
        QFETCH(QString, fails);
        const QString game = m_instance + "/minecraft";
        writeFile(game + "/mods/a.jar", "a");
        writeFile(game + "/mods/b.jar", "b");
        writeFile(m_outside + "/target/data.txt", "outside");
        QVERIFY(QFile::link(m_outside + "/target", game + "/mods/linked"));
        QVERIFY(QFile::link(game + "/missing", game + "/mods/dangling.jar"));
        writeFile(game + "/config/sub/file.cfg", "a folder's file");
        // The old version had a file where the new one has a folder.
        writeFile(game + "/resourcepacks", "an old file");
        // A second name of the file the new version replaces, in another letter case, is a name of its own.
        writeFile(game + "/mods/new.jar", "the old new.jar");
        QCOMPARE(::link(QFile::encodeName(game + "/mods/new.jar").constData(),
                        QFile::encodeName(game + "/mods/New.jar").constData()),
                 0);
        // One the new version ships again is replaced instead, in one move.
        const QStringList takeOut{game + "/mods/New.jar",
                                  game + "/options.txt",
                                  game + "/mods/a.jar",
                                  game + "/mods/linked",
                                  game + "/mods/dangling.jar",
                                  game + "/config/sub",
                                  game + "/mods/none",
                                  game + "/mods/a.jar",
                                  m_outside + "/target/data.txt",
                                  game + "/mods/linked/data.txt",
                                  game + "/resourcepacks"};
        const auto instanceBefore = folderSnapshot(m_instance);
        // What the commit takes out stays in place until it is final; a file that cannot go then stays, and the
        // update stands.
        const bool failsOnceFinal = fails == "/mods/dangling.jar";
        std::optional<UpdateFaultScope> faults;
        if (!fails.isEmpty())
            faults.emplace([this, fails](UpdateFaults::Step step, const QString& from, const QString& to) {
                const bool taking = from.endsWith(fails) && step == UpdateFaults::Step::Move &&
                                    (to.isEmpty() || to.startsWith(m_aside));
                return !(taking || (step == UpdateFaults::Step::Place && to.endsWith(fails)));
            });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Not removing .*config/sub.* because it is a folder"));
        const StagedOverlay::Result result = StagedOverlay::apply(m_staging, m_instance, m_aside, takeOut);
        QCOMPARE(result.placed, fails.isEmpty() || failsOnceFinal);
        QVERIFY(!result.clash);
        if (result.placed) {
            // Only the files in a new entry's way went aside (a folder's, or a name another file system may take
            // for the new one's); the others are only recorded, each once.
            QStringList taken;
            int optionsMoves = 0;
            for (const OldFilesAside::Move& move : OldFilesAside::readRecord(m_aside).moves) {
                if (move.put.value("kind").toString() == "nothing")
                    taken << QDir(m_instance).relativeFilePath(move.original) +
                                 (OldFilesAside::goesOnceFinal(move) ? "" : " aside");
                optionsMoves += move.original == game + "/options.txt" ? 1 : 0;
            }
            QCOMPARE(taken,
                     (QStringList{"minecraft/mods/New.jar aside", "minecraft/resourcepacks aside",
                                  "minecraft/mods/a.jar", "minecraft/mods/linked", "minecraft/mods/dangling.jar"}));
            QCOMPARE(optionsMoves, 1);
            for (const QString& stays : {"mods/a.jar", "mods/linked", "mods/dangling.jar"})
                QVERIFY2(QFileInfo(game + "/" + stays).isSymLink() || QFileInfo::exists(game + "/" + stays),
                         qPrintable(stays));
            if (failsOnceFinal)
                QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Could not remove the old .*mods/dangling.jar"));
            const OldFilesAside::Finished finished =
                OldFilesAside::finishCommit(m_aside, m_instance, result.takenOut, runInPartsOnWorkPool);
            QVERIFY(finished.recordGone);
            QCOMPARE(finished.left, failsOnceFinal ? QStringList{game + "/mods/dangling.jar"} : QStringList());
        }
        faults.reset();
        if (!result.placed) {
            QVERIFY2(result.problem.contains(fails.mid(1)), qPrintable(result.problem));
            if (fails == "/resourcepacks")
                QVERIFY2(result.problem.contains("could not be taken out"), qPrintable(result.problem));
            QCOMPARE(folderSnapshot(m_instance), instanceBefore);
            QVERIFY(QFileInfo(game + "/mods/linked").isSymLink());
            QVERIFY(QFileInfo(game + "/mods/dangling.jar").isSymLink());
        } else {
            QCOMPARE(result.takenOut,
                     (QStringList{game + "/mods/a.jar", game + "/mods/linked", game + "/mods/dangling.jar"}));
            QVERIFY(!QFileInfo::exists(m_aside));
            QVERIFY(!QFileInfo::exists(game + "/mods/New.jar"));
            QCOMPARE(readFile(game + "/mods/new.jar"), QByteArray("new"));
            QCOMPARE(readFile(game + "/options.txt"), QByteArray("the pack's options"));
            for (const QString& gone : {"mods/a.jar", "mods/linked"})
                QVERIFY2(!QFileInfo(game + "/" + gone).exists() && !QFileInfo(game + "/" + gone).isSymLink(),
                         qPrintable(gone));
            QCOMPARE(QFileInfo(game + "/mods/dangling.jar").isSymLink(), failsOnceFinal);
            QCOMPARE(readFile(game + "/resourcepacks/r.zip"), QByteArray("r"));
            QCOMPARE(readFile(game + "/mods/b.jar"), QByteArray("b"));
            QCOMPARE(readFile(game + "/config/sub/file.cfg"), QByteArray("a folder's file"));
        }
        // What a link led to is never touched.
        QCOMPARE(readFile(m_outside + "/target/data.txt"), QByteArray("outside"));
    }

    // A folder on the commit's way is made a link elsewhere while its record goes to disk: no move follows it, and
    // nothing outside the instance is taken or written.
    void aFolderMadeALinkWhileTheRecordWaitsStopsTheCommit()
    {
        const QString mods = m_instance + "/minecraft/mods";
        writeFile(m_outside + "/mods/kept.jar", "outside");
        const UpdateFaultScope faults([&](UpdateFaults::Step step, const QString&, const QString&) {
            if (step == UpdateFaults::Step::RecordOnDisk && !QFileInfo(mods).isSymLink())
                return QFile::rename(mods, mods + "-real") && QFile::link(m_outside + "/mods", mods);
            return true;
        });
        const StagedOverlay::Result result = StagedOverlay::apply(m_staging, m_instance, m_aside, {mods + "/kept.jar"});
        QVERIFY(!result.placed);
        QVERIFY2(result.problem.contains("minecraft/mods/kept.jar changed while the update was recorded"),
                 qPrintable(result.problem));
        QCOMPARE(folderSnapshot(m_outside + "/mods"), (QMap<QString, QByteArray>{{"kept.jar", "file outside"}}));
        QCOMPARE(readFile(mods + "-real/kept.jar"), QByteArray("kept"));
    }

    // Something takes the place of a replaced file between its move aside and the new file's rename (the game,
    // a sync tool): the commit's undo leaves it, and keeps the old file aside for the player.
    void anEntryThatTakesAReplacedPlaceStays()
    {
        const QString options = m_instance + "/minecraft/options.txt";
        const UpdateFaultScope faults([&](UpdateFaults::Step step, const QString&, const QString& to) {
            if (step == UpdateFaults::Step::Place && to == options)
                writeFile(options, "written by the game meanwhile");
            return true;
        });
        const StagedOverlay::Result result = StagedOverlay::apply(m_staging, m_instance, m_aside);
        QVERIFY(!result.placed);
        QCOMPARE(readFile(options), QByteArray("written by the game meanwhile"));
        QCOMPARE(result.keptIn, m_aside);
        QStringList keptAside;
        for (const QString& name : QDir(m_aside).entryList(QDir::Files))
            keptAside << readFile(m_aside + "/" + name);
        QVERIFY2(keptAside.contains("the player's own options"), qPrintable(keptAside.join(", ")));
    }

    // An older release set an old file aside before its commit, which shipped it again as it stood, to the byte
    // and the second; an undo brought it back and was cut short before its record went. The next undo leaves it:
    // it is the old file, not what the commit put there.
    void anOldFileBackAlreadyStaysForTheNextUndo()
    {
        const QString options = m_instance + "/minecraft/options.txt";
        const QString shipped = m_staging + "/minecraft/options.txt";
        writeFile(options, readFile(shipped));
        std::filesystem::last_write_time(FS::toStdPath(options),
                                         std::filesystem::last_write_time(FS::toStdPath(shipped)));
        const auto instanceBefore = folderSnapshot(m_instance);
        const auto setAside = setAsideByARunCutShort({options});
        QVERIFY(setAside);
        QVERIFY(QFile::rename(setAside->first().aside, options));
        QVERIFY(OldFilesAside::writeRecord(
            m_aside, {m_instance, *setAside + QList<OldFilesAside::Move>{{options, {}, EntryPrint::of(shipped)}}}));
        QVERIFY(EntryPrint::matches(EntryPrint::of(shipped), options));

        OldFilesAside::recover(QFileInfo(m_aside).path(), QFileInfo(m_instance).path());
        QCOMPARE(folderSnapshot(m_instance), instanceBefore);
        QVERIFY(!QFileInfo::exists(m_aside));
    }

    // A start that finishes an update whose record is final puts the update's names on disk before the record and
    // the old files go: after a launcher that was killed they may be in place only in memory.
    void aFinishedUpdateIsOnDiskBeforeItsRecordGoes_data()
    {
        QTest::addColumn<bool>("namesSync");
        QTest::newRow("its names on disk") << true;
        QTest::newRow("its names cannot go to disk") << false;
    }
    void aFinishedUpdateIsOnDiskBeforeItsRecordGoes()
    {
        QFETCH(bool, namesSync);
        QVERIFY(commitLeavingTheFinalRecord());
        const auto instanceAfter = folderSnapshot(m_instance);
        QStringList asked;
        QStringList askedBeforeTheDrop;
        {
            const UpdateFaultScope faults([&](UpdateFaults::Step step, const QString& from, const QString&) {
                if (step == UpdateFaults::Step::DropRecord && askedBeforeTheDrop.isEmpty())
                    askedBeforeTheDrop = asked;
                if (step != UpdateFaults::Step::NamesOnDisk || !QFileInfo(from).isDir())
                    return true;
                asked << QDir(m_instance).relativeFilePath(from);
                return namesSync || from != m_instance + "/minecraft";
            });
            OldFilesAside::recover(QFileInfo(m_aside).path(), QFileInfo(m_instance).path());
        }
        // Every folder the update gave a name in, those within the folder it moved in whole too.
        const QStringList folders{".", "minecraft", "minecraft/mods", "minecraft/config", "minecraft/config/new"};
        for (const QString& folder : namesSync ? folders : QStringList{"minecraft"})
            QVERIFY2(askedBeforeTheDrop.contains(folder) || (!namesSync && asked.contains(folder)),
                     qPrintable(asked.join(", ")));
        QCOMPARE(folderSnapshot(m_instance), instanceAfter);
        QCOMPARE(QFileInfo::exists(finalRecord()), !namesSync);
        QCOMPARE(QFileInfo::exists(m_aside), !namesSync);
    }

    // A failed update whose record could not go, then the same update again: before it begins, the earlier
    // record is settled, so that the next start keeps what the second one put there, though it is the same.
    void aLaterUpdateIsNotTakenBackByAnEarlierRecord()
    {
        {
            int writes = 0;
            const UpdateFaultScope faults([&](UpdateFaults::Step step, const QString&, const QString&) {
                return step != UpdateFaults::Step::DropRecord && (step != UpdateFaults::Step::Place || ++writes < 3);
            });
            const StagedOverlay::Result failed = StagedOverlay::apply(m_staging, m_instance, m_aside);
            QVERIFY2(failed.problem.endsWith(" the next start finishes putting it back."), qPrintable(failed.problem));
            QCOMPARE(failed.keptIn, m_aside);
            QVERIFY(QFileInfo::exists(record()));
        }
        const QString keptRoot = QFileInfo(m_aside).path();
        const QString secondAside = keptRoot + "/again";
        const OldFilesAside::Earlier earlier =
            OldFilesAside::settleRecordsOf(keptRoot, QFileInfo(m_instance).path(), m_instance, secondAside);
        QCOMPARE(earlier.undone, QStringList{m_aside});
        QCOMPARE(earlier.kept, QStringList());
        QVERIFY(!QFileInfo::exists(m_aside));
        const StagedOverlay::Result second = StagedOverlay::apply(m_staging, m_instance, secondAside);
        QVERIFY2(second.placed, qPrintable(second.problem));
        const auto updated = folderSnapshot(m_instance);

        OldFilesAside::recover(keptRoot, QFileInfo(m_instance).path());

        QCOMPARE(folderSnapshot(m_instance), updated);
    }

    // What an earlier commit of the same update keeps aside is never renamed over.
    void aCommitNeverSetsAsideOntoAKeptName()
    {
        writeFile(m_aside + "/c0", "an old file kept by an earlier commit");
        QVERIFY(OldFilesAside::writeRecord(
            m_aside,
            {m_instance, {{m_instance + "/minecraft/mods/gone.jar", m_aside + "/c0", EntryPrint::nothing()}}}));

        const StagedOverlay::Result result = StagedOverlay::apply(m_staging, m_instance, m_aside);

        QVERIFY2(result.placed, qPrintable(result.problem));
        QCOMPARE(readFile(m_aside + "/c0"), QByteArray("an old file kept by an earlier commit"));
        QStringList setAside;
        for (const QString& name : QDir(m_aside).entryList({"c[0-9]*"}, QDir::Files))
            setAside << readFile(m_aside + "/" + name);
        setAside.sort();
        QCOMPARE(setAside, (QStringList{"an old file kept by an earlier commit",
                                        "name=Pack 1\nuuid=5b3f1c9e-2a7d-4c1e-9f00-0d6a1b2c3d4e\n", "old components",
                                        "the player's own options"}));
    }
};

QUILL_TEST(StagedOverlayTest)
#include "StagedOverlayTest.moc"
