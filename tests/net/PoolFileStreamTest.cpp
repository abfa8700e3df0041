/*
 * Exercises PoolFileStream, which writes its chunks to a StagedFile on a pool thread and reports
 * the end on the thread that uses the stream. A test hands over chunks with write(), then gives
 * finish() a last step, which runs on the pool, and a recorder, which runs back on the test's
 * thread. The tests therefore wait with the QTRY macros, which keep the event loop turning so that
 * the report can arrive. Folder listings include hidden files, so staging files left behind are
 * noticed.
 */
#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <optional>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "filesystem/FileIO.h"
#include "net/PoolFileStream.h"

namespace {
// What a finished stream handed back to its thread.
struct Ended
{
    // What the tests wait for; a missing file or an empty error cannot tell whether the report has
    // come.
    bool called = false;
    std::unique_ptr<StagedFile> file;
    QString error;
    bool onStreamThread = false;
};

// The returned function keeps a reference, so the Ended must still exist when the stream calls it.
Net::PoolFileStream::Then recordInto(Ended& ended)
{
    return [&ended](std::unique_ptr<StagedFile> file, const QString& error) {
        ended.called = true;
        ended.file = std::move(file);
        ended.error = error;
        // The tests create their streams on the application's thread, so that is the thread to
        // compare with.
        ended.onStreamThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    };
}

// Gives an empty list for a folder that does not exist, too.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}
}  // namespace

class PoolFileStreamTest : public QObject
{
    Q_OBJECT

private slots:
    void writesTheChunksInOrderOnThePool()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("sub/out.bin");
        // With no file passed in, the stream opens the target itself, and the missing folder "sub"
        // is made along the way.
        Net::PoolFileStream stream(nullptr, target, StagedFile::Sync::Never, nullptr);
        QByteArray expected;
        for (int i = 0; i < 500; ++i) {
            // Chunks differ in content and length, so a lost or swapped one changes the result: 12
            // gives "12" 97 times, 194 bytes. All 500 together make 1390 digits times 97, or
            // 134830 bytes.
            const QByteArray chunk = QByteArray::number(i).repeated(97);
            expected += chunk;
            stream.write(chunk);
        }
        bool lastOnPool = false;
        // No real position is -1, so a last step that did not run cannot pass the size check.
        qint64 lastSaw = -1;
        Ended ended;
        // The last step sees the file after all chunks are written, hence the position check
        // below. It answers with an empty string for success and with the reason otherwise. It
        // writes these locals from the pool thread; they are read only after the report has
        // arrived.
        stream.finish(
            [&](std::unique_ptr<StagedFile>& file) {
                lastOnPool = QThread::currentThread() != QCoreApplication::instance()->thread();
                lastSaw = file->pos();
                return file->commit() ? QString() : file->errorString();
            },
            recordInto(ended));
        QTRY_VERIFY_WITH_TIMEOUT(ended.called, 5000);
        QVERIFY(lastOnPool);
        QVERIFY(ended.onStreamThread);
        QCOMPARE(ended.error, QString());
        QCOMPARE(lastSaw, expected.size());
        QCOMPARE(readFixtureFile(target), expected);
        // The staging file is gone after the commit and only the target is left.
        QCOMPARE(entriesOf(dir.filePath("sub")), QStringList{"out.bin"});
    }

    // A file opened before goes on where its writer left it.
    void continuesAnOpenedFile()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("out.bin");
        auto opened = std::make_unique<StagedFile>(target, StagedFile::Sync::Never);
        QVERIFY(opened->open(QIODevice::WriteOnly));
        opened->write("head:");
        Net::PoolFileStream stream(std::move(opened), target, StagedFile::Sync::Never, nullptr);
        stream.write("tail");
        Ended ended;
        // This last step succeeds without committing, so the file comes back through the recorder
        // and the test commits it on its own thread.
        stream.finish([](std::unique_ptr<StagedFile>&) { return QString(); }, recordInto(ended));
        QTRY_VERIFY_WITH_TIMEOUT(ended.called, 5000);
        QVERIFY(ended.file);
        QVERIFY(ended.file->commit());
        QCOMPARE(readFixtureFile(target), QByteArray("head:tail"));
    }

    void failuresEndWithTheReasonAndNoFile_data()
    {
        QTest::addColumn<bool>("openFails");
        QTest::addColumn<QString>("lastAnswer");
        QTest::addColumn<QString>("reasonStart");
        QTest::newRow("the file cannot be made") << true << QString() << "Could not open ";
        QTest::newRow("the last step fails") << false << "no room"
                                             << "no room";
    }
    void failuresEndWithTheReasonAndNoFile()
    {
        QFETCH(bool, openFails);
        QFETCH(QString, lastAnswer);
        QFETCH(QString, reasonStart);
        QTemporaryDir dir;
        // A plain file named "sub" stands where the target's folder would have to be, so the open
        // fails.
        if (openFails)
            writeFixtureFile(dir.filePath("sub"), "not a folder");
        const QString target = dir.filePath("sub/out.bin");
        Net::PoolFileStream stream(nullptr, target, StagedFile::Sync::Never, nullptr);
        stream.write("body");
        if (openFails)
            QTRY_VERIFY_WITH_TIMEOUT(stream.error().startsWith(reasonStart), 5000);
        stream.write("more");
        bool lastRan = false;
        Ended ended;
        stream.finish(
            [&](std::unique_ptr<StagedFile>&) {
                lastRan = true;
                return lastAnswer;
            },
            recordInto(ended));
        QTRY_VERIFY_WITH_TIMEOUT(ended.called, 5000);
        QVERIFY2(ended.error.startsWith(reasonStart), qPrintable(ended.error));
        QVERIFY(!ended.file);
        // The last step is skipped when there is no file to give it.
        QCOMPARE(lastRan, !openFails);
        // In the first row only the blocking file is there. In the second the folder was made, but
        // the staged file is gone and no target appeared.
        QCOMPARE(entriesOf(openFails ? dir.path() : dir.filePath("sub")),
                 openFails ? QStringList{"sub"} : QStringList());
    }

    // An unfinished stream's file goes, on the pool, and its target stays as it was; the stream's hold is let go
    // only after that.
    void anUnfinishedStreamLeavesNothing()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("out.bin");
        writeFixtureFile(target, "old");
        // Written by the pool thread that lets the hold go.
        struct AtRelease
        {
            // The pool thread fills the entries while the test polls them.
            QMutex mutex;
            std::optional<QStringList> entries;
        };
        // Shared, so that the pool thread still has a valid object even if the test returns early.
        const auto atRelease = std::make_shared<AtRelease>();
        const auto entriesAtRelease = [atRelease] {
            const QMutexLocker locked(&atRelease->mutex);
            return atRelease->entries;
        };
        {
            // A shared_ptr runs its deleter even for a null pointer, so this one serves purely as
            // a signal that the last hold was let go. The folder is listed at that moment, before
            // the lock is taken.
            std::shared_ptr<void> hold(nullptr, [atRelease, folder = dir.path()](void*) {
                const QStringList entries = entriesOf(folder);
                const QMutexLocker locked(&atRelease->mutex);
                atRelease->entries = entries;
            });
            // Moved and not copied: a copy kept here would delay the release until the end of this
            // block.
            Net::PoolFileStream stream(nullptr, target, StagedFile::Sync::Never, std::move(hold));
            stream.write(QByteArray(4 * 1024 * 1024, 'n'));
            // The file is made before the stream is dropped.
            QTRY_COMPARE_WITH_TIMEOUT(entriesOf(dir.path()).size(), 2, 5000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(entriesAtRelease().has_value(), 5000);
        QCOMPARE(*entriesAtRelease(), QStringList{"out.bin"});
        QCOMPARE(readFixtureFile(target), QByteArray("old"));
    }

    // A writer that met a full stream hears, on its own thread, once the pool has taken half of what waited; a stream
    // that went never calls.
    void aFullStreamCallsBackOnceThePoolTookItsChunks_data()
    {
        QTest::addColumn<bool>("streamGoes");
        QTest::newRow("the stream stays") << false;
        QTest::newRow("the stream goes first") << true;
    }
    void aFullStreamCallsBackOnceThePoolTookItsChunks()
    {
        QFETCH(bool, streamGoes);
        QTemporaryDir dir;
        Net::PoolFileStream::setBoundForTests(64 * 1024);
        // The bound is shared by all streams, so it is put back even if a check returns early; 0
        // restores the default. Declared before the stream, the guard runs after the stream is
        // gone.
        const auto defaultBound = qScopeGuard([] { Net::PoolFileStream::setBoundForTests(0); });
        // An optional, so that one row can destroy the stream in the middle of the test.
        std::optional<Net::PoolFileStream> stream(std::in_place, nullptr, dir.filePath("out.bin"),
                                                  StagedFile::Sync::Never, nullptr);
        // Eight chunks make 512 KiB, eight times the bound set above.
        for (int i = 0; i < 8; ++i)
            stream->write(QByteArray(64 * 1024, 'x'));
        // Empty means not called; a value also tells whether the call came on the right thread.
        std::optional<bool> calledOnStreamThread;
        stream->callWhenRoom(
            [&] { calledOnStreamThread = QThread::currentThread() == QCoreApplication::instance()->thread(); });
        if (streamGoes) {
            stream.reset();
            // The event loop runs on, so a call that was still queued for the dropped stream would
            // be seen.
            QTest::qWait(200);
            QVERIFY(!calledOnStreamThread.has_value());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(calledOnStreamThread.has_value(), 5000);
        QVERIFY(*calledOnStreamThread);
        QVERIFY(stream->hasRoom());
    }
};

QUILL_TEST(PoolFileStreamTest)
#include "PoolFileStreamTest.moc"
