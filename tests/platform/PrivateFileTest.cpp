/*
 * Checks files meant for their owner alone, on real files in a temporary folder. The first test
 * publishes a file, tries to publish over it and reads it back. The second hands the reader files
 * of the wrong size, mode or type and expects a state that says why, with no data. The last closes
 * an existing folder to other users.
 */
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "platform/PrivateFile.h"

namespace {
// The length the reader is told to expect: "12345678" fits, while the seven and nine characters
// used below miss it by one on either side.
constexpr qsizetype keySize = 8;

// Sets the exact mode with chmod, which the umask does not alter, so the outcome does not depend
// on the environment of the run.
void setMode(const QString& path, mode_t mode)
{
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}
}  // namespace

class PrivateFileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void publishedFileReadsBackAndIsNeverReplaced()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("key");
        QCOMPARE(Platform::publishPrivateFile(path, "12345678"), Platform::PublishResult::Created);
        // This is mode 0600. Qt reports the owner bits a second time as user bits when the current
        // user owns the file.
        QCOMPARE(QFileInfo(path).permissions(),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        // The second content differs from the first, so the read below also shows that the refused
        // call changed nothing.
        QCOMPARE(Platform::publishPrivateFile(path, "abcdefgh"), Platform::PublishResult::AlreadyExists);

        const Platform::PrivateFileRead read = Platform::readPrivateFile(path, keySize);
        QCOMPARE(read.state, Platform::PrivateFileRead::State::Read);
        QCOMPARE(read.data, QByteArray("12345678"));
        // No temporary file stays beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"key"});

        // The parent folder is missing, which counts as a failure; it must not be mistaken for an
        // existing file.
        QCOMPARE(Platform::publishPrivateFile(dir.filePath("missing/key"), "12345678"),
                 Platform::PublishResult::Failed);
    }

    void filesOthersCouldTouchAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("state");
        QTest::newRow("missing") << "missing" << int(Platform::PrivateFileRead::State::Missing);
        QTest::newRow("too short") << "short" << int(Platform::PrivateFileRead::State::Unusable);
        QTest::newRow("too long") << "long" << int(Platform::PrivateFileRead::State::Unusable);
        QTest::newRow("group readable") << "shared" << int(Platform::PrivateFileRead::State::Unusable);
        // The file behind the link has the right size and mode, so the link itself is the only
        // reason for refusal.
        QTest::newRow("link to a good file") << "link" << int(Platform::PrivateFileRead::State::Unreadable);
        // Opening a fifo for reading normally blocks until a writer comes. None comes here, so a
        // reader that waits would hang the test.
        QTest::newRow("fifo") << "fifo" << int(Platform::PrivateFileRead::State::Unusable);
    }
    void filesOthersCouldTouchAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(int, state);
        QTemporaryDir dir;
        const QString path = dir.filePath("key");
        const QString good = dir.filePath("good");
        writeFile(good, "12345678");
        setMode(good, 0600);
        if (kind == "short" || kind == "long" || kind == "shared") {
            writeFile(path, kind == "short" ? "1234567" : kind == "long" ? "123456789" : "12345678");
            setMode(path, kind == "shared" ? 0640 : 0600);
        } else if (kind == "link") {
            QVERIFY(QFile::link(good, path));
        } else if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        // The kind "missing" matches no branch above, so nothing exists at the path then.
        const Platform::PrivateFileRead read = Platform::readPrivateFile(path, keySize);
        QCOMPARE(int(read.state), state);
        QVERIFY(read.data.isEmpty());
    }

    void folderIsClosedToOthers()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("keys");
        QVERIFY(QDir().mkpath(folder));
        setMode(folder, 0755);
        QVERIFY(Platform::restrictFolderToUser(folder));
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
        // The mask drops the file type bits that st_mode also carries.
        QCOMPARE(info.st_mode & 0777, 0700u);
        QVERIFY(!Platform::restrictFolderToUser(dir.filePath("missing")));
    }
};

QUILL_TEST(PrivateFileTest)
#include "PrivateFileTest.moc"
