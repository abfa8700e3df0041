/*
 * Runs Hashing::Hasher as a task and checks how it ends: result, failure reason, signals and the
 * moments at which it can be aborted. Each hasher is started on the test thread, and the signal
 * spies wait in the event loop for it to finish.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "archive/Hasher.h"

class HasherTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    QString abcFile()
    {
        const QString path = m_dir.filePath("abc.txt");
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("abc");
        return path;
    }

private Q_SLOTS:
    void results_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("failure");
        QTest::newRow("sha1") << "sha1" << true << "a9993e364706816aba3e25717850c26c9cd0d89d"
                              << "";
        QTest::newRow("murmur2") << "murmur2" << true << "1621425345"
                                 << "";
        QTest::newRow("missing file") << "sha1" << false << ""
                                      << "Empty hash!";
        // Type names are case-sensitive. An unknown one is not refused by createHasher(); it shows
        // up as a failed task, with the same reason as a missing file.
        QTest::newRow("unknown type") << "SHA1" << true << ""
                                      << "Empty hash!";
    }
    void results()
    {
        QFETCH(QString, type);
        QFETCH(bool, existing);
        QFETCH(QString, result);
        QFETCH(QString, failure);
        auto hasher = Hashing::createHasher(existing ? abcFile() : m_dir.filePath("none"), type);
        QVERIFY(!hasher->canAbort());
        // Both spies are connected before start(), so no signal can be missed.
        QSignalSpy ready(hasher.get(), &Hashing::Hasher::resultsReady);
        QSignalSpy finished(hasher.get(), &Task::finished);
        hasher->start();
        QVERIFY(finished.wait(10000));
        QCOMPARE(hasher->wasSuccessful(), failure.isEmpty());
        QCOMPARE(hasher->failReason(), failure);
        QCOMPARE(hasher->result(), result);
        // resultsReady comes once on success and not at all on failure.
        QCOMPARE(ready.size(), failure.isEmpty() ? 1 : 0);
        if (!ready.isEmpty())
            QCOMPARE(ready.at(0).at(0).toString(), result);
    }

    void abortWhileQueued()
    {
        Hashing::Hasher hasher(abcFile(), Hashing::Sha256);
        // A task that has not been started cannot be aborted.
        QVERIFY(!hasher.abort());
        QSignalSpy finished(&hasher, &Task::finished);
        {
            // While the blocker holds the pool the hasher stays queued, so abort() meets it before
            // it runs. The pool is released at the end of this scope, ahead of the wait for
            // finished.
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            hasher.start();
            QVERIFY(hasher.abort());
        }
        QVERIFY(finished.wait(10000));
        QCOMPARE(hasher.failReason(), QString("Aborted"));
        // Once it has finished, a further abort() is refused.
        QVERIFY(!hasher.abort());
    }
};

QUILL_TEST(HasherTest)
#include "HasherTest.moc"
