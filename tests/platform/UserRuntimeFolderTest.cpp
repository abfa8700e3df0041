/*
 * Checks which folder is taken for the user's runtime files: the one XDG_RUNTIME_DIR names if it
 * is private, else one named after the user id below TMPDIR, else none. The cases build real
 * folders and links with chosen modes, point both variables at them and compare the path that
 * comes back. Modes are set before the folder is asked for, since they decide the answer.
 */
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "ScopedEnvironment.h"
#include "TestRegistry.h"
#include "platform/UserRuntimeFolder.h"

namespace {
// Sets the mode with chmod because the one mkpath gives depends on the umask. A failing QCOMPARE
// leaves only this helper: the test is marked failed but runs on.
void setMode(const QString& path, mode_t mode)
{
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}
}  // namespace

class UserRuntimeFolderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void privateRuntimeFolderIsUsed()
    {
        QTemporaryDir runtime;
        setMode(runtime.path(), 0700);
        ScopedEnvironment env{{"XDG_RUNTIME_DIR", QFile::encodeName(runtime.path())}};
        QCOMPARE(Platform::userRuntimeFolder(), QDir::cleanPath(runtime.path()));
    }

    // A runtime folder others can write into, or a link to one, is not taken; the private fallback is.
    void sharedRuntimeFolderFallsBack_data()
    {
        QTest::addColumn<bool>("asLink");
        QTest::addColumn<int>("mode");
        QTest::newRow("world-writable") << false << 0777;
        QTest::newRow("group-readable") << false << 0750;
        QTest::newRow("link to a private folder") << true << 0700;
    }
    void sharedRuntimeFolderFallsBack()
    {
        QFETCH(bool, asLink);
        QFETCH(int, mode);
        QTemporaryDir work;
        const QString real = work.filePath("runtime");
        QVERIFY(QDir().mkpath(real));
        setMode(real, mode_t(mode));
        const QString runtime = asLink ? work.filePath("link") : real;
        // The link leads to a folder of mode 0700, so following it would find nothing wrong; the
        // link itself has to be noticed.
        if (asLink)
            QVERIFY(QFile::link(real, runtime));
        QTemporaryDir temp;
        ScopedEnvironment envRuntime{{"XDG_RUNTIME_DIR", QFile::encodeName(runtime)}};
        ScopedEnvironment envTemp{{"TMPDIR", QFile::encodeName(temp.path())}};

        const QString folder = Platform::userRuntimeFolder();
        QCOMPARE(folder, QDir(temp.path()).absolutePath() + QString("/quillmere-launcher-%1").arg(::getuid()));
        struct stat info
        {
        };
        // lstat does not follow links, so a link in place of the fallback folder would fail the
        // directory check below.
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        // The mask drops the file type bits, which S_ISDIR has already looked at. The literal is
        // unsigned because QCOMPARE wants both sides of one type.
        QCOMPARE(info.st_mode & 0777, 0700u);
    }

    // Someone else may have made the fallback folder first; it is refused rather than shared.
    void unsafeFallbackIsRefused_data()
    {
        QTest::addColumn<bool>("asLink");
        QTest::newRow("world-writable folder") << false;
        QTest::newRow("link") << true;
    }
    void unsafeFallbackIsRefused()
    {
        QFETCH(bool, asLink);
        QTemporaryDir temp;
        const QString fallback = temp.filePath(QString("quillmere-launcher-%1").arg(::getuid()));
        if (asLink) {
            QVERIFY(QDir().mkpath(temp.filePath("elsewhere")));
            // The target is private, which leaves the link as the only reason to refuse.
            setMode(temp.filePath("elsewhere"), 0700);
            QVERIFY(QFile::link(temp.filePath("elsewhere"), fallback));
        } else {
            QVERIFY(QDir().mkpath(fallback));
            setMode(fallback, 0777);
        }
        ScopedEnvironment envRuntime{{"XDG_RUNTIME_DIR", QByteArray()}};
        ScopedEnvironment envTemp{{"TMPDIR", QFile::encodeName(temp.path())}};
        // Besides keeping the warning out of the output, this fails the test if the warning does
        // not come, so the refusal has to be reported too.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Refusing the runtime folder"));
        QCOMPARE(Platform::userRuntimeFolder(), QString());
    }
};

QUILL_TEST(UserRuntimeFolderTest)
#include "UserRuntimeFolderTest.moc"
