/*
 * Feeds the same bytes to Hashing::Digest and to QCryptographicHash and compares the results for
 * five algorithms. One test takes a single digest through adding, intermediate results and a
 * reset; the other starts fresh digests with a different first call each time. Both run once per
 * algorithm row.
 */
#include <QCryptographicHash>
#include <QTest>

#include "TestRegistry.h"
#include "archive/Digest.h"

// Qt's own digests are the reference: libcrypto must give the same bytes, also part-way and after a reset.
class DigestTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void matchesQtPartWayAndAfterReset_data()
    {
        QTest::addColumn<int>("algorithm");
        QTest::newRow("md4, Qt's own") << int(QCryptographicHash::Md4);
        QTest::newRow("md5") << int(QCryptographicHash::Md5);
        QTest::newRow("sha1") << int(QCryptographicHash::Sha1);
        QTest::newRow("sha256") << int(QCryptographicHash::Sha256);
        QTest::newRow("sha512") << int(QCryptographicHash::Sha512);
    }
    void matchesQtPartWayAndAfterReset()
    {
        QFETCH(int, algorithm);
        const auto kind = QCryptographicHash::Algorithm(algorithm);
        const QByteArray head(100000, 'h');
        const QByteArray tail = "and the rest";
        Hashing::Digest digest(kind);

        digest.addData(head);
        QCOMPARE(digest.resultSoFar(), QCryptographicHash::hash(head, kind));
        // Asking twice shows that resultSoFar() leaves the running state alone: the tail added
        // next must still continue from head.
        QCOMPARE(digest.resultSoFar(), QCryptographicHash::hash(head, kind));
        digest.addData(tail);
        QCOMPARE(digest.resultSoFar(), QCryptographicHash::hash(head + tail, kind));

        digest.reset();
        digest.addData(tail);
        // Only tail was added since the reset, so anything left of head would change this result.
        QCOMPARE(digest.result(), QCryptographicHash::hash(tail, kind));
    }

    // A digest sets itself up at its first use, whichever that is.
    void anyFirstUseGivesTheRightDigest_data() { matchesQtPartWayAndAfterReset_data(); }
    void anyFirstUseGivesTheRightDigest()
    {
        QFETCH(int, algorithm);
        const auto kind = QCryptographicHash::Algorithm(algorithm);
        // Each temporary is asked for its result before any data arrives, which must give the
        // digest of empty input.
        QCOMPARE(Hashing::Digest(kind).result(), QCryptographicHash::hash({}, kind));
        QCOMPARE(Hashing::Digest(kind).resultSoFar(), QCryptographicHash::hash({}, kind));
        Hashing::Digest resetFirst(kind);
        resetFirst.reset();
        resetFirst.addData("data");
        QCOMPARE(resetFirst.result(), QCryptographicHash::hash("data", kind));
    }
};

QUILL_TEST(DigestTest)
#include "DigestTest.moc"
