/*
 * Checks moving files and folders to the user's trash, which holds the item under Trash/files and
 * a record of its origin under Trash/info. Each test points XDG_DATA_HOME or HOME into a temporary
 * folder or takes them away, so it works on a trash of its own. The tests follow a move from the
 * record to the item's new place, and then the ways it can be refused. After a refusal the item
 * must still be in place, with no stray record or folder left behind.
 */
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "ScopedEnvironment.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "platform/Trash.h"

namespace {
// Gives the permission bits alone, or 0 if the path cannot be read, which never equals the 0700
// expected by the caller.
mode_t folderMode(const QString& path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

// Runs in a folder standing for the data folder and restores the working folder after.
struct ScopedWorkingFolder
{
    // The member is initialised before the body runs, so it holds the old folder and not the new
    // one.
    explicit ScopedWorkingFolder(const QString& path) : saved(QDir::currentPath()) { QDir::setCurrent(path); }
    ~ScopedWorkingFolder() { QDir::setCurrent(saved); }
    QString saved;
};
}  // namespace

class TrashTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void itemMovesWithARecordOfWhereItCameFrom()
    {
        QTemporaryDir dir;
        const ScopedEnvironment dataHome{{"XDG_DATA_HOME", QFile::encodeName(dir.filePath("data-home"))}};
        // The space sits in the parent folder's name: it has to be escaped in the record, while
        // the slot in the trash is named after the last part, "sub".
        const QString item = dir.filePath("my instance/sub");
        writeFile(item + "/file.txt", "bye");

        QString inTrash;
        QString error;
        QVERIFY2(Platform::moveToTrash(item, &inTrash, &error), qPrintable(error));
        QVERIFY(!QFileInfo::exists(item));
        QCOMPARE(inTrash, dir.filePath("data-home/Trash/files/sub"));
        QCOMPARE(readFile(inTrash + "/file.txt"), QByteArray("bye"));

        const QString record = QString::fromUtf8(readFile(dir.filePath("data-home/Trash/info/sub.trashinfo")));
        // Slashes are exempt from the escaping, so "/tmp/x/my instance/sub" becomes
        // "/tmp/x/my%20instance/sub".
        const QString escaped = QString::fromLatin1(QFile::encodeName(item).toPercentEncoding("/"));
        QVERIFY2(escaped.contains("my%20instance"), qPrintable(escaped));
        // The anchors allow these three lines and nothing else. The dot does not match a line
        // break, so the capture is the path alone.
        const QRegularExpression format(
            "^\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$");
        const QRegularExpressionMatch match = format.match(record);
        QVERIFY2(match.hasMatch(), qPrintable(record));
        QCOMPARE(match.captured(1), escaped);
    }

    void sameNameGetsAFreshSlot()
    {
        QTemporaryDir dir;
        const ScopedEnvironment dataHome{{"XDG_DATA_HOME", QFile::encodeName(dir.filePath("data-home"))}};
        writeFile(dir.filePath("a/shot.png"), "first");
        writeFile(dir.filePath("b/shot.png"), "second");
        QString first;
        QString second;
        QVERIFY(Platform::moveToTrash(dir.filePath("a/shot.png"), &first, nullptr));
        QVERIFY(Platform::moveToTrash(dir.filePath("b/shot.png"), &second, nullptr));
        QVERIFY(first != second);
        QCOMPARE(readFile(first), QByteArray("first"));
        QCOMPARE(readFile(second), QByteArray("second"));
        const QDir info(dir.filePath("data-home/Trash/info"));
        QCOMPARE(info.entryList(QDir::Files).size(), 2);
        // The name of the second slot is left open, but its record must be called the same plus
        // ".trashinfo", as that is what pairs the two.
        QVERIFY(info.exists(QFileInfo(second).fileName() + ".trashinfo"));
    }

    // No ~/.local/share yet: the user's trash is made, private, where file managers look for it.
    void missingTrashIsMadePrivate()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("home")));
        // With XDG_DATA_HOME taken away, the data folder falls back to .local/share under HOME.
        const ScopedEnvironment dataHome{{"XDG_DATA_HOME", QByteArray()}};
        const ScopedEnvironment home{{"HOME", QFile::encodeName(dir.filePath("home"))}};
        writeFile(dir.filePath("item"), "x");
        QString inTrash;
        QVERIFY(Platform::moveToTrash(dir.filePath("item"), &inTrash, nullptr));
        QCOMPARE(inTrash, dir.filePath("home/.local/share/Trash/files/item"));
        // The parents .local and share are checked as well, since they too are created by the
        // move.
        for (const char* folder : {"home/.local", "home/.local/share", "home/.local/share/Trash",
                                   "home/.local/share/Trash/files", "home/.local/share/Trash/info"})
            QCOMPARE(folderMode(dir.filePath(folder)), mode_t(0700));
    }

    // When no trash can be made the item stays, the reason is given, and nothing lands in the working folder.
    void unusableTrashRefuses_data()
    {
        QTest::addColumn<QString>("dataHome");
        QTest::addColumn<QString>("home");
        // "blocker" is a regular file, so no folder can be made below it, whatever rights the test
        // runs with.
        QTest::newRow("data home under a file") << "blocker/data"
                                                << "";
        QTest::newRow("home under a file, no data home") << ""
                                                         << "blocker/home";
        QTest::newRow("neither set") << ""
                                     << "";
        // A relative path would depend on the working folder, so it does not count as a data home,
        // and without HOME there is nothing to fall back on.
        QTest::newRow("relative data home, no home") << "relative"
                                                     << "";
    }
    void unusableTrashRefuses()
    {
        QFETCH(QString, dataHome);
        QFETCH(QString, home);
        QTemporaryDir dir;
        writeFile(dir.filePath("blocker"), "a file, not a folder");
        const QString dataFolder = dir.filePath("data");
        writeFile(dataFolder + "/instances/one/instance.cfg", "x");
        // Turns a row's text into a variable's value: empty becomes a null array, "relative" stays
        // as it is, and "blocker/data" becomes a path inside the temporary folder.
        const auto absolute = [&](const QString& path) {
            return path.isEmpty() ? QByteArray() : QFile::encodeName(path == "relative" ? path : dir.filePath(path));
        };
        const ScopedEnvironment dataHomeEnv{{"XDG_DATA_HOME", absolute(dataHome)}};
        const ScopedEnvironment homeEnv{{"HOME", absolute(home)}};
        // Declared after the temporary folder, so the working folder is restored before that
        // folder is deleted.
        const ScopedWorkingFolder working(dataFolder);

        QString inTrash;
        QString error;
        QVERIFY(!Platform::moveToTrash(dataFolder + "/instances/one", &inTrash, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(inTrash.isEmpty());
        QCOMPARE(readFile(dataFolder + "/instances/one/instance.cfg"), QByteArray("x"));
        // Hidden entries are listed too, so a ".local" or "relative" folder made in the working
        // folder would show up here.
        QCOMPARE(QDir(dataFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"instances"});
    }

    // The record and its name are on disk while the item still stands where it was: a crash before could leave
    // an item in the trash that no record leads back from. A record that cannot be put there keeps the item.
    void recordIsOnDiskBeforeTheItemMoves_data()
    {
        QTest::addColumn<bool>("syncs");
        QTest::newRow("synced") << true;
        QTest::newRow("sync failed") << false;
    }
    void recordIsOnDiskBeforeTheItemMoves()
    {
        QFETCH(bool, syncs);
        QTemporaryDir dir;
        const ScopedEnvironment dataHome{{"XDG_DATA_HOME", QFile::encodeName(dir.filePath("data-home"))}};
        const QString item = dir.filePath("instances/one");
        writeFile(item + "/instance.cfg", "x");
        QStringList syncedFolders;
        bool itemStoodAtSync = false;
        QByteArray recordAtSync;
        // The replacement sync looks at the disk at the very moment the record is to be made
        // durable, and its return value plays the success or failure of the sync.
        Platform::setTrashRecordSync([&](int, const QString& infoFolder) {
            syncedFolders << infoFolder;
            itemStoodAtSync = QFileInfo::exists(item + "/instance.cfg");
            recordAtSync = readFile(infoFolder + "/one.trashinfo");
            return syncs;
        });
        // The hook outlives this function but refers to its local variables. The guard takes it
        // out again even when a failed check returns early, and runs before those variables go.
        const auto plainSync = qScopeGuard([] { Platform::setTrashRecordSync({}); });

        QString inTrash;
        QString error;
        QCOMPARE(Platform::moveToTrash(item, &inTrash, &error), syncs);
        // One entry means that the sync was asked for exactly once, and for the folder of the
        // records.
        QCOMPARE(syncedFolders, QStringList{dir.filePath("data-home/Trash/info")});
        QVERIFY(itemStoodAtSync);
        QVERIFY2(recordAtSync.startsWith("[Trash Info]\nPath=") && recordAtSync.endsWith('\n'), recordAtSync.constData());
        // With a good sync the item is gone and its record stays. With a failed one the item
        // stays, the record is removed again and an error is given.
        QCOMPARE(QFileInfo::exists(item), !syncs);
        QCOMPARE(QFileInfo::exists(dir.filePath("data-home/Trash/info/one.trashinfo")), syncs);
        QCOMPARE(error.isEmpty(), syncs);
    }

    void missingItemIsReported()
    {
        QTemporaryDir dir;
        const ScopedEnvironment dataHome{{"XDG_DATA_HOME", QFile::encodeName(dir.filePath("data-home"))}};
        QString error;
        // The caller may pass null for the place in the trash when it does not need it.
        QVERIFY(!Platform::moveToTrash(dir.filePath("missing"), nullptr, &error));
        QVERIFY(error.contains("missing"));
        // A failed move must not leave a record for an item that never arrived.
        QVERIFY(!QFileInfo::exists(dir.filePath("data-home/Trash/info/missing.trashinfo")));
    }
};

QUILL_TEST(TrashTest)
#include "TrashTest.moc"
