/*
 * Checks that FS::readUpTo returns what a device holds from its current position, cut at a bound,
 * without reserving room for the whole bound. Files and a buffer cover devices that know their
 * size; TricklingDevice stands for streams that do not, and can end or fail at a chosen point. The
 * contents come from patterned(), so lost or repeated pieces show up in the comparison.
 */
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <limits>

#include "TestRegistry.h"
#include "filesystem/BoundedRead.h"

namespace {
// A stream that tells of nothing waiting and yet gives its bytes a little at a time, as a pipe can. Its end is
// an empty read, or a failed one as a finished network reply's; a broken one fails once `failAt` bytes are read.
class TricklingDevice final : public QIODevice
{
public:
    enum class End { Empty, Failed };
    TricklingDevice(QByteArray data, End end, qint64 failAt) : m_data(std::move(data)), m_end(end), m_failAt(failAt)
    {
        // Opened here because QIODevice refuses to read from a device that is not open.
        open(QIODevice::ReadOnly);
    }
    // For a sequential device QIODevice::size() reports only the bytes available, which are none
    // before the first read.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // The failure point is tested before copying, so bytes before it are still delivered. With
        // failAt 3000 and large enough requests, three reads give 1000 bytes each and the fourth
        // returns -1; with failAt 0 the first read fails.
        if (m_pos >= m_failAt || (m_pos == m_data.size() && m_end == End::Failed))
            return -1;
        // No term can be negative after the check above. At an End::Empty end the third term is 0,
        // so the read returns 0 instead of -1.
        const qint64 n = std::min<qint64>({maxSize, 1000, m_data.size() - m_pos, m_failAt - m_pos});
        std::memcpy(data, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    End m_end;
    qint64 m_failAt;
    qint64 m_pos = 0;
};

// The letters a to w repeat every 23 bytes. Losing a 1000-byte piece shifts the pattern by 11
// letters (1000 % 23), so even a result of the right length would differ.
QByteArray patterned(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char('a' + i % 23);
    return data;
}
}  // namespace

class BoundedReadTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsWhatTheFileHoldsUpToTheBound_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("bound");
        QTest::newRow("empty") << qsizetype(0) << qint64(0) << qint64(64 << 20);
        QTest::newRow("small under a large bound") << qsizetype(3000) << qint64(0) << qint64(64 << 20);
        QTest::newRow("from a position") << qsizetype(3000) << qint64(1000) << qint64(64 << 20);
        QTest::newRow("exactly the bound") << qsizetype(70000) << qint64(0) << qint64(70000);
        // An odd bound well below the file's size: 200001 of the 300000 bytes must come back, not
        // a rounded amount.
        QTest::newRow("past the bound") << qsizetype(300000) << qint64(0) << qint64(200001);
        QTest::newRow("no bound") << qsizetype(10) << qint64(0) << qint64(0);
    }
    void readsWhatTheFileHoldsUpToTheBound()
    {
        QFETCH(qsizetype, size);
        QFETCH(qint64, start);
        QFETCH(qint64, bound);
        QTemporaryDir dir;
        const QByteArray data = patterned(size);
        QFile file(dir.filePath("data.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(data), qint64(size));
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.seek(start));
        const QByteArray read = FS::readUpTo(file, bound);
        // For 3000 bytes read from position 1000 under a 64 MiB bound, this expects min(2000,
        // 67108864) = 2000 bytes. The capacity limit after it is 1 MiB, which a buffer reserved
        // for that bound would exceed.
        QCOMPARE(read, data.mid(start, std::max<qint64>(std::min<qint64>(size - start, bound), 0)));
        // The room taken follows the file, not the bound.
        QCOMPARE_LT(read.capacity(), qsizetype(1 << 20));
    }

    // A stream that says nothing waits is read on, in growing steps, until it ends, fails or the bound is met;
    // what came before a failure is kept.
    void aStreamIsReadOnPastWhatItTold_data()
    {
        using End = TricklingDevice::End;
        QTest::addColumn<qsizetype>("size");
        // The enum travels through the table as an int and is cast back in the test function.
        QTest::addColumn<int>("end");
        QTest::addColumn<qint64>("failAt");
        QTest::addColumn<qint64>("bound");
        QTest::addColumn<qsizetype>("expected");
        // A position the device cannot reach, so rows with this value do not fail part way.
        const qint64 never = std::numeric_limits<qint64>::max();
        QTest::newRow("ends first") << qsizetype(150000) << int(End::Empty) << never << qint64(1 << 20)
                                    << qsizetype(150000);
        // Same expectation as the row before: a -1 at the end of the data must not cost the bytes
        // already read.
        QTest::newRow("ends first, as a reply")
            << qsizetype(150000) << int(End::Failed) << never << qint64(1 << 20) << qsizetype(150000);
        QTest::newRow("bound first") << qsizetype(150000) << int(End::Empty) << never << qint64(100000)
                                     << qsizetype(100000);
        QTest::newRow("fails part way") << qsizetype(150000) << int(End::Empty) << qint64(3000) << qint64(1 << 20)
                                        << qsizetype(3000);
        QTest::newRow("fails at once") << qsizetype(150000) << int(End::Empty) << qint64(0) << qint64(1 << 20)
                                       << qsizetype(0);
    }
    void aStreamIsReadOnPastWhatItTold()
    {
        QFETCH(qsizetype, size);
        QFETCH(int, end);
        QFETCH(qint64, failAt);
        QFETCH(qint64, bound);
        QFETCH(qsizetype, expected);
        const QByteArray data = patterned(size);
        TricklingDevice device(data, TricklingDevice::End(end), failAt);
        // The expected bytes are a prefix of the data, so a read that fails at once must give an
        // empty array.
        QCOMPARE(FS::readUpTo(device, bound), data.left(expected));
    }

    void aBufferIsReadWhole()
    {
        QByteArray data = patterned(5000);
        QBuffer buffer(&data);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        // The bound of 4194304 lies far above the 5000 bytes held, so the end of the buffer stops
        // the read.
        QCOMPARE(FS::readUpTo(buffer, 4 << 20), data);
    }
};

QUILL_TEST(BoundedReadTest)
#include "BoundedReadTest.moc"
