#include <QCryptographicHash>
#include <QTest>
#include <QThread>

#include "TestRegistry.h"
#include "net/BackgroundDigest.h"

namespace {
// Bytes that differ from chunk to chunk, so a chunk hashed twice, dropped or out of order changes the digest.
QByteArray digestTestChunk(int index, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + index * 7) & 0xff);
    return bytes;
}
}  // namespace

class BackgroundDigestTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void digestMatchesOneShotHash_data()
    {
        QTest::addColumn<int>("algorithm");
        QTest::addColumn<QList<int>>("chunkSizes");
        QTest::addColumn<int>("peekAfter");
        const int sha512 = int(QCryptographicHash::Sha512);
        QTest::newRow("nothing") << sha512 << QList<int>{} << -1;
        QTest::newRow("one small chunk stays here") << sha512 << QList<int>{100} << -1;
        QTest::newRow("many chunks handed to the pool") << sha512 << QList<int>(200, 16 * 1024) << -1;
        QTest::newRow("one chunk larger than a hand-off") << sha512 << QList<int>{3 * 1024 * 1024, 7} << -1;
        QTest::newRow("empty chunks in between") << sha512 << QList<int>{70000, 0, 90000, 0, 5} << -1;
        QTest::newRow("read half-way, then more") << sha512 << QList<int>(64, 32 * 1024) << 40;
        QTest::newRow("sha-1") << int(QCryptographicHash::Sha1) << QList<int>(50, 20000) << -1;
        // Not one of libcrypto's: Qt's own code runs on the pool.
        QTest::newRow("md4") << int(QCryptographicHash::Md4) << QList<int>(50, 20000) << 10;
    }
    void digestMatchesOneShotHash()
    {
        QFETCH(int, algorithm);
        QFETCH(QList<int>, chunkSizes);
        QFETCH(int, peekAfter);
        const auto kind = QCryptographicHash::Algorithm(algorithm);
        Net::BackgroundDigest digest(kind);
        QCryptographicHash expected(kind);
        for (int i = 0; i < chunkSizes.size(); ++i) {
            const QByteArray chunk = digestTestChunk(i, chunkSizes[i]);
            digest.addData(chunk);
            expected.addData(chunk);
            if (i == peekAfter)
                QCOMPARE(digest.result(), expected.result());
        }
        QCOMPARE(digest.result(), expected.result());
        // Asking twice changes nothing.
        QCOMPARE(digest.result(), expected.result());
    }

    // Taken over while the pool is part-way through a large chunk, after a pause that usually lets the pool begin
    // it (on a loaded machine it may not have, and the test then checks the plain take-over): the rest of the
    // chunk is hashed here, once, and what comes after follows it.
    void takingOverInsideAChunkHashesItsRestOnce()
    {
        for (const int pauseMs : {0, 1, 2, 4}) {
            Net::BackgroundDigest digest(QCryptographicHash::Sha512);
            const QByteArray large = digestTestChunk(pauseMs, 16 * 1024 * 1024 + 17);
            digest.addData(large);
            QThread::msleep(pauseMs);
            // Taken before the expected digest is worked out here, which would give the pool time to end.
            const QByteArray taken = digest.result();
            QCryptographicHash expected(QCryptographicHash::Sha512);
            expected.addData(large);
            QCOMPARE(taken, expected.result());
            const QByteArray after = digestTestChunk(100 + pauseMs, 300 * 1024);
            digest.addData(after);
            expected.addData(after);
            QCOMPARE(digest.result(), expected.result());
        }
    }

    // A reset while the pool is part-way through a large chunk forgets the rest of it too.
    void resetInsideAChunkForgetsItsRest()
    {
        for (const int pauseMs : {1, 3}) {
            Net::BackgroundDigest digest(QCryptographicHash::Sha512);
            digest.addData(digestTestChunk(pauseMs, 16 * 1024 * 1024 + 5));
            QThread::msleep(pauseMs);
            digest.reset();
            const QByteArray after = digestTestChunk(200 + pauseMs, 200 * 1024);
            digest.addData(after);
            QCOMPARE(digest.result(), QCryptographicHash::hash(after, QCryptographicHash::Sha512));
        }
    }

    // A reset while the pool still has chunks forgets them all; what follows is hashed from the start.
    void resetForgetsChunksStillBeingHashed()
    {
        Net::BackgroundDigest digest(QCryptographicHash::Sha512);
        for (int i = 0; i < 100; ++i)
            digest.addData(digestTestChunk(i, 64 * 1024));
        digest.reset();
        const QByteArray after = digestTestChunk(1000, 300 * 1024);
        digest.addData(after);
        QCOMPARE(digest.result(), QCryptographicHash::hash(after, QCryptographicHash::Sha512));
    }

    // Gone while the pool is still hashing: nothing waits for it and nothing breaks.
    void destroyedWhileHashing()
    {
        for (int round = 0; round < 20; ++round) {
            auto digest = std::make_unique<Net::BackgroundDigest>(QCryptographicHash::Sha512);
            for (int i = 0; i < 8; ++i)
                digest->addData(digestTestChunk(i, 256 * 1024));
            digest.reset();
        }
        Net::BackgroundDigest fresh(QCryptographicHash::Sha512);
        QCOMPARE(fresh.result(), QCryptographicHash::hash(QByteArray(), QCryptographicHash::Sha512));
    }
};

QUILL_TEST(BackgroundDigestTest)
#include "BackgroundDigestTest.moc"
