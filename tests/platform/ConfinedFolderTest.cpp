/*
 * Creates files through Platform::ConfinedFolder below real temporary folders and then looks at
 * the result with plain Qt and POSIX calls, so the class under test doesn't vouch for itself. A
 * ConfinedFolder hands out File objects that are written, sized, timed and closed by the caller,
 * while reasons for a refusal are read from the folder's errorString(). The refusal tests put
 * links, folders and odd names in the way and check both the closed File and that nothing appeared
 * anywhere else.
 */
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "TestRegistry.h"
#include "platform/ConfinedFolder.h"

namespace {
// An unreadable file and an empty one both give an empty array, so only a comparison with
// non-empty bytes shows that the file is there.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}
}  // namespace

class ConfinedFolderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void createsNestedFilesWithTheirDataSizeAndTimes()
    {
        QTemporaryDir dir;
        Platform::ConfinedFolder folder(dir.path());
        QVERIFY(folder.isOpen());
        Platform::ConfinedFolder::File file = folder.createFile("a/b/c.txt", 0640);
        QVERIFY2(file.isOpen(), qPrintable(folder.errorString()));
        // The later part goes first: 5 bytes at offset 6, then 6 bytes at offset 0. Each write
        // must land at its own offset, wherever the one before it ended.
        QVERIFY(file.writeAt("world", 5, 6));
        QVERIFY(file.writeAt("hello ", 6, 0));
        // A hole at the end, as a sparse entry leaves it.
        QVERIFY(file.ensureSize(14));
        // Set after the writes and the resize, since either of them would move the modification
        // time to now.
        QVERIFY(file.setTimes(std::nullopt, timespec{1600000000, 0}));
        QVERIFY(file.close());

        const QString path = dir.filePath("a/b/c.txt");
        // 11 bytes of text and 3 zeros make the 14 asked for. The length is spelled out because
        // QByteArray would otherwise stop at the first zero.
        QCOMPARE(readFile(path), QByteArray("hello world\0\0\0", 14));
        QCOMPARE(QFileInfo(path).lastModified().toSecsSinceEpoch(), 1600000000);
        // The umask can only be read by setting it, and it belongs to the whole process, so the
        // old value goes back at once.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // With a umask of 022 the mode stays 0640, with 077 it becomes 0600.
        QCOMPARE(info.st_mode & 0777, 0640u & ~mask);
    }

    // What stands at the name goes, and what it pointed at or shared its data with stays as it was.
    void replacesFilesAndLinksWithoutWritingThroughThem()
    {
        QTemporaryDir outside;
        QTemporaryDir dir;
        const QString secret = outside.filePath("secret");
        QVERIFY(writeFile(secret, "keep"));
        QVERIFY(QFile::link(secret, dir.filePath("link")));
        // A hard link shares the data of the secret, so truncating the file at this name instead
        // of replacing it would empty the secret too.
        QVERIFY(::link(QFile::encodeName(secret).constData(), QFile::encodeName(dir.filePath("hard")).constData()) ==
                0);
        QVERIFY(writeFile(dir.filePath("plain"), "old"));

        Platform::ConfinedFolder folder(dir.path());
        for (const QString name : {"link", "hard", "plain"}) {
            Platform::ConfinedFolder::File file = folder.createFile(name, 0644);
            QVERIFY2(file.isOpen(), qPrintable(name + ": " + folder.errorString()));
            QVERIFY(file.writeAt("new", 3, 0));
            QVERIFY(file.close());
            QCOMPARE(readFile(dir.filePath(name)), QByteArray("new"));
            QVERIFY(!QFileInfo(dir.filePath(name)).isSymLink());
        }
        QCOMPARE(readFile(secret), QByteArray("keep"));
    }

    void refusesToLeaveOrReplaceFolders_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("through a link to a folder outside") << "out/new";
        QTest::newRow("through a link to a folder inside") << "inner/new";
        QTest::newRow("a dot-dot part") << "d/../new";
        QTest::newRow("a folder at the name") << "d";
        QTest::newRow("an empty name") << "d/";
    }

    void refusesToLeaveOrReplaceFolders()
    {
        QFETCH(QString, relative);
        QTemporaryDir outside;
        QTemporaryDir dir;
        // The folder exists beforehand, so the row "d" meets a real folder at the name and
        // "d/../new" has a real folder to climb out of.
        QVERIFY(QDir(dir.path()).mkpath("d"));
        QVERIFY(QFile::link(outside.path(), dir.filePath("out")));
        QVERIFY(QFile::link(dir.filePath("d"), dir.filePath("inner")));

        Platform::ConfinedFolder folder(dir.path());
        QVERIFY(!folder.createFile(relative, 0644).isOpen());
        QVERIFY(!folder.errorString().isEmpty());
        // A refusal must leave no trace: nothing behind either link, nothing in "d", and no "new"
        // in the root, where "d/../new" would end up.
        QVERIFY(QDir(outside.path()).isEmpty());
        QVERIFY(QDir(dir.filePath("d")).isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath("new")));
    }

    // A kept folder handle still names the old folder after something replaced it by a link.
    void forgottenFoldersAreEnteredAgain()
    {
        QTemporaryDir outside;
        QTemporaryDir dir;
        Platform::ConfinedFolder folder(dir.path());
        QVERIFY(folder.createFile("d/first", 0644).isOpen());
        QVERIFY(QDir(dir.path()).rename("d", "moved"));
        QVERIFY(QFile::link(outside.path(), dir.filePath("d")));

        // Has to come before the next creation, which then looks "d" up by name again, meets the
        // link and is refused.
        folder.forgetFolders();
        QVERIFY(!folder.createFile("d/second", 0644).isOpen());
        QVERIFY(QDir(outside.path()).isEmpty());
    }

    // Folders below the root are made on demand, but the root itself has to exist. Without it each
    // creation fails with a message.
    void missingRootIsNotOpen()
    {
        QTemporaryDir dir;
        Platform::ConfinedFolder folder(dir.filePath("missing"));
        QVERIFY(!folder.isOpen());
        QVERIFY(!folder.createFile("f", 0644).isOpen());
        QVERIFY(!folder.errorString().isEmpty());
    }
};

QUILL_TEST(ConfinedFolderTest)
#include "ConfinedFolderTest.moc"
