#include <QBuffer>
#include <QTest>

#include "TestRegistry.h"
#include "net/BodyBuffers.h"

namespace {
// Bytes that differ from one read to the next, so stale bytes left in a reused buffer show.
QByteArray bodyBuffersTestBytes(int size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + seed) & 0xff);
    return bytes;
}

QByteArray readAllOf(Net::BodyBuffers& buffers, const QByteArray& bytes)
{
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    return buffers.read(device);
}
}  // namespace

class BodyBuffersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void givenBackBufferIsReadIntoAgain_data()
    {
        QTest::addColumn<int>("firstSize");
        QTest::addColumn<bool>("stillShared");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<int>("secondSize");
        QTest::addColumn<bool>("reused");
        QTest::newRow("same size") << 200 * 1024 << false << true << 200 * 1024 << true;
        QTest::newRow("somewhat smaller") << 300 * 1024 << false << true << 200 * 1024 << true;
        QTest::newRow("less than half") << 900 * 1024 << false << true << 100 * 1024 << false;
        QTest::newRow("larger") << 100 * 1024 << false << true << 200 * 1024 << false;
        QTest::newRow("still read elsewhere") << 200 * 1024 << true << false << 200 * 1024 << false;
        QTest::newRow("small reads") << 10 * 1024 << false << false << 10 * 1024 << false;
    }
    // Reused or not, each read holds exactly what the device had.
    void givenBackBufferIsReadIntoAgain()
    {
        QFETCH(int, firstSize);
        QFETCH(bool, stillShared);
        QFETCH(bool, kept);
        QFETCH(int, secondSize);
        QFETCH(bool, reused);
        Net::BodyBuffers buffers;
        const QByteArray firstBytes = bodyBuffersTestBytes(firstSize, 1);
        QByteArray first = readAllOf(buffers, firstBytes);
        QCOMPARE(first, firstBytes);
        const char* firstMemory = first.constData();
        const QByteArray elsewhere = stillShared ? first : QByteArray();
        QList<QByteArray> back;
        back.append(std::move(first));
        // What is not kept comes back, the same buffer, for the reading thread to let go; meanwhile it is held.
        const QList<QByteArray> notKept = buffers.giveBack(std::move(back));
        QCOMPARE(buffers.keptBytes() > 0, kept);
        QCOMPARE(notKept.size(), kept ? 0 : 1);
        if (!kept) {
            QCOMPARE(notKept.first().constData(), firstMemory);
            QCOMPARE(notKept.first(), firstBytes);
        }

        const QByteArray secondBytes = bodyBuffersTestBytes(secondSize, 2);
        const QByteArray second = readAllOf(buffers, secondBytes);
        QCOMPARE(second, secondBytes);
        // The first buffer is kept or still held here, so the second read has it only when it is used again.
        QCOMPARE(second.constData() == firstMemory, reused);
        QCOMPARE(buffers.keptBytes() > 0, kept && !reused);
        if (stillShared)
            QCOMPARE(elsewhere, firstBytes);
    }

    // What is kept stays bounded however much comes back.
    void keptBuffersAreBounded()
    {
        Net::BodyBuffers buffers;
        QList<QByteArray> chunks;
        for (int i = 0; i < 100; ++i)
            chunks.append(readAllOf(buffers, bodyBuffersTestBytes(1024 * 1024, char(i))));
        qsizetype givenBytes = 0;
        for (const QByteArray& chunk : std::as_const(chunks))
            givenBytes += chunk.capacity();
        const QList<QByteArray> notKept = buffers.giveBack(std::move(chunks));
        QVERIFY(buffers.keptBytes() > 0);
        QVERIFY(buffers.keptBytes() <= 64 * 1024 * 1024);
        // Every chunk is either kept or handed back.
        qsizetype notKeptBytes = 0;
        for (const QByteArray& chunk : notKept)
            notKeptBytes += chunk.capacity();
        QCOMPARE(buffers.keptBytes() + notKeptBytes, givenBytes);
    }
};

QUILL_TEST(BodyBuffersTest)
#include "BodyBuffersTest.moc"
