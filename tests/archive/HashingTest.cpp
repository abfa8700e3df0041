/*
 * Checks the digests and the Murmur2 fingerprint of Hashing against outside references: coreutils,
 * Qt, fixed values and a plain reimplementation, referenceMurmur2(). The fingerprint skips
 * whitespace and needs the number of kept bytes before it can start, so many tests deal with how
 * that count is obtained: in one read, in a second pass, or in parts. ChunkedMurmurReader stands
 * in for the source and records bytes and rewinds, which shows the way taken. Other tests cover
 * stopping through a token, hashing on several threads and a fully occupied thread pool.
 */
#include <QBuffer>
#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <stop_token>
#include <thread>
#include <vector>

#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "archive/Hashing.h"
#include "archive/Murmur2Kernels.h"
#include "util/MainThreadCheck.h"

namespace {
// Reads through a fixed window so the fingerprint sees arbitrary block boundaries. A lazy source reports
// its end only after a read found nothing, as a pipe does; one that cannot rewind ignores goToBeginning.
// One with parts knows its size and opens second sources as a file does; broken parts end a byte early.
class ChunkedMurmurReader final : public Murmur2::Reader
{
public:
    // The order matters: size() and openAt() compare with Parts, so kinds that offer second
    // sources must stay at the end.
    enum Kind { Eager, LazyEnd, NoRewind, Parts, BrokenParts };
    explicit ChunkedMurmurReader(QByteArray data, Kind kind = Eager) : m_data(std::move(data)), m_kind(kind) {}
    // Gives at most length bytes and 0 once the data is used up. Ten bytes read through a window
    // of 4 come as 4, 4, 2 and then 0; that last read is what sets m_sawEnd.
    int read(char* buffer, int length) override
    {
        const int n = std::min<qsizetype>(length, m_data.size() - m_pos);
        memcpy(buffer, m_data.constData() + m_pos, n);
        m_pos += n;
        m_bytesRead += n;
        m_sawEnd = n == 0;
        return n;
    }
    // With LazyEnd the end stays unknown even when the last read took the final byte, so the
    // caller has to try one more read.
    bool eof() override { return m_kind == LazyEnd ? m_sawEnd : m_pos >= m_data.size(); }
    void goToBeginning() override
    {
        // Counted for NoRewind as well, although the position then stays where it is.
        ++m_rewinds;
        if (m_kind != NoRewind)
            m_pos = 0;
    }
    void close() override {}
    // A size of 0 stands for a source that does not know its size.
    uint64_t size() override { return m_kind >= Parts ? uint64_t(m_data.size()) : 0; }
    // The second source is a reader of its own over a copy of the remaining bytes. What is read
    // through it does not show up in bytesRead() of this one, which is how the tests tell counting
    // in parts from a full pass.
    std::unique_ptr<Murmur2::Reader> openAt(uint64_t offset) override
    {
        if (m_kind < Parts)
            return nullptr;
        QByteArray rest = m_data.mid(qsizetype(offset));
        // size() still reports the full length, so a part that runs to the end of the data comes
        // up one byte short.
        if (m_kind == BrokenParts)
            rest.chop(1);
        return std::make_unique<ChunkedMurmurReader>(rest);
    }

    // Rewinding does not reset the total: two passes over 100 bytes give 200.
    qsizetype bytesRead() const { return m_bytesRead; }
    int rewinds() const { return m_rewinds; }

private:
    QByteArray m_data;
    Kind m_kind;
    qsizetype m_pos = 0;
    qsizetype m_bytesRead = 0;
    int m_rewinds = 0;
    bool m_sawEnd = false;
};

// A source whose reads fail before it reports its end.
class FailingMurmurReader final : public Murmur2::Reader
{
public:
    // Since eof() stays false, a loop that waits for the end alone would not finish; the negative
    // count has to stop it.
    int read(char*, int) override { return -1; }
    bool eof() override { return false; }
    void goToBeginning() override {}
    void close() override {}
};

// Tab, line feed, carriage return and space. Vertical tab (11) and form feed (12) are content, so
// isspace() would be no replacement.
bool isWhite(char c)
{
    return c == 9 || c == 10 || c == 13 || c == 32;
}

// Published 32-bit MurmurHash2, seed 1, over the bytes left after removing whitespace.
uint32_t referenceMurmur2(const QByteArray& input)
{
    QByteArray kept;
    for (char c : input) {
        if (!isWhite(c))
            kept += c;
    }
    // The length is mixed into the starting value, so all whitespace must be gone before the first
    // word is hashed. For "abc" the start is 1 ^ 3 = 2.
    Murmur2::IncrementalHashInfo info{1u ^ uint32_t(kept.size()), uint32_t(kept.size())};
    qsizetype offset = 0;
    // Each call also takes the four bytes off info.len, which is what ends the loop. With ten kept
    // bytes the offsets are 0 and 4, and two bytes remain at offset 8.
    while (info.len >= 4) {
        Murmur2::FourBytes_MurmurHash2(reinterpret_cast<const unsigned char*>(kept.constData() + offset), info);
        offset += 4;
    }
    // This call gets the 0 to 3 bytes left over and is made even when there are none.
    Murmur2::FourBytes_MurmurHash2(reinterpret_cast<const unsigned char*>(kept.constData() + offset), info);
    return info.hash;
}

// The generator fills whole 32-bit words, so the size is rounded up first and cut afterwards: 5
// bytes are made as 8 and truncated. The same seed gives the same bytes again, which lets a test
// recreate its input instead of keeping it.
QByteArray randomBytes(qsizetype size, quint32 seed = 42)
{
    QByteArray data((size + 3) / 4 * 4, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
    data.truncate(size);
    return data;
}

// Random bytes of which every one is kept, so the kept count is the size.
QByteArray keptBytes(qsizetype size)
{
    QByteArray data = randomBytes(size);
    for (char& c : data) {
        if (isWhite(c))
            c = 'x';
    }
    return data;
}
}  // namespace

// Counts its reads and asks its stop after so many of them (never when negative).
class StoppingBuffer final : public QBuffer
{
public:
    // Copies of a std::stop_source share one stop state, so a request made in here is seen by the
    // token that the test gave to the hash.
    StoppingBuffer(QByteArray* data, std::stop_source stop, int stopAfter)
        : QBuffer(data), m_stop(std::move(stop)), m_stopAfter(stopAfter)
    {}
    int reads() const { return m_reads; }

protected:
    qint64 readData(char* data, qint64 length) override
    {
        // The stop is requested before the data is handed over, so this block still arrives and
        // the hash can notice the stop after it. Counting starts at 1, so a stopAfter of 0 or less
        // has no effect here.
        if (++m_reads == m_stopAfter)
            m_stop.request_stop();
        return QBuffer::readData(data, length);
    }

private:
    std::stop_source m_stop;
    const int m_stopAfter;
    int m_reads = 0;
};

class HashingTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // The files hashed here are the test's own, and the hashing of a path is what it tests.
    const MainThreadCheck::AllowedHere m_allowed;

private Q_SLOTS:
    void names()
    {
        QCOMPARE(Hashing::algorithmFromString("sha512"), Hashing::Sha512);
        QCOMPARE(Hashing::algorithmFromString("murmur2"), Hashing::Murmur2);
        // Names are matched by case, and a null string is answered with Unrecognized just like a
        // wrong name.
        QCOMPARE(Hashing::algorithmFromString("SHA512"), Hashing::Unrecognized);
        QCOMPARE(Hashing::algorithmFromString("unknown"), Hashing::Unrecognized);
        QCOMPARE(Hashing::algorithmFromString(QString()), Hashing::Unrecognized);
        QCOMPARE(Hashing::algorithmToString(Hashing::Unrecognized), QString("unknown"));
        // A value outside the enum must also end in "unknown".
        QCOMPARE(Hashing::algorithmToString(Hashing::Algorithm(42)), QString("unknown"));
        QCOMPARE(Hashing::algorithmToString(Hashing::Md4), QString("md4"));
    }

    void matchesCoreutils_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("0 B") << qsizetype(0);
        QTest::newRow("1 B") << qsizetype(1);
        // The extra 5 bytes keep the size from being a multiple of four or of any larger power of
        // two.
        QTest::newRow("3 MiB and a bit") << qsizetype(3 * 1024 * 1024 + 5);
    }
    void matchesCoreutils()
    {
        QFETCH(qsizetype, size);
        const QString path = m_dir.filePath(QString("data-%1.bin").arg(size));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(randomBytes(size));
        f.close();
        const QList<std::pair<Hashing::Algorithm, QString>> tools{{Hashing::Md5, "md5sum"},
                                                                  {Hashing::Sha1, "sha1sum"},
                                                                  {Hashing::Sha256, "sha256sum"},
                                                                  {Hashing::Sha512, "sha512sum"}};
        for (const auto& [algorithm, tool] : tools) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP("coreutils digest tools not installed");
            QProcess process;
            process.start(tool, {path});
            QVERIFY(process.waitForFinished(20000));
            // The tools print the digest, then spaces and the path; the text before the first
            // space is the digest.
            const QString expected = QString::fromLatin1(process.readAllStandardOutput()).section(' ', 0, 0);
            QCOMPARE(Hashing::hash(path, algorithm), expected);
        }
        // Md4 has no tool in the list above and is compared with Qt. Calling randomBytes() again
        // gives the bytes already written to the file, because the seed is the same.
        QCOMPARE(Hashing::hash(path, Hashing::Md4),
                 QString::fromLatin1(QCryptographicHash::hash(randomBytes(size), QCryptographicHash::Md4).toHex()));
    }

    // Threads that hash side by side, each through many files, read into blocks of their own: one block shared
    // between them, or one kept from the last file, would mix their bytes.
    void filesHashedSideBySideKeepTheirOwnBytes()
    {
        constexpr int files = 8;
        constexpr int threads = 8;
        QList<QString> paths;
        QList<QString> sha1, fingerprints;
        for (int i = 0; i < files; ++i) {
            // Past two reading blocks, and each file its own bytes.
            const QByteArray data = randomBytes(2 * 1024 * 1024 + 4096 * i + 12, quint32(100 + i));
            paths << m_dir.filePath(QString("side-%1.bin").arg(i));
            QFile file(paths.last());
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(data), data.size());
            sha1 << QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
            // The expected fingerprint comes from the array in memory, so the threads below also
            // compare hashing a path with hashing an array.
            fingerprints << Hashing::hash(data, Hashing::Murmur2);
        }
        std::atomic<int> wrong = 0;
        std::vector<std::thread> running;
        // The loop variable t changes while the threads run and is therefore copied. The rest is
        // captured by reference, which holds because the threads are joined before the function
        // goes on.
        for (int t = 0; t < threads; ++t)
            running.emplace_back([&, t] {
                for (int round = 0; round < 3; ++round)
                    for (int i = 0; i < files; ++i) {
                        // Each thread begins at a different file: thread 3 takes 3, 4, 5, 6, 7, 0,
                        // 1, 2. Different files are thus likely to be in work at the same moment.
                        const int file = (i + t) % files;
                        // Mismatches are added up in an atomic and compared on the test thread,
                        // because a failing QCOMPARE in here would merely leave the lambda.
                        wrong += Hashing::hash(paths[file], Hashing::Sha1) == sha1[file] ? 0 : 1;
                        wrong += Hashing::hash(paths[file], Hashing::Murmur2) == fingerprints[file] ? 0 : 1;
                    }
            });
        // Joining comes before the comparison: QCOMPARE may return early, and destroying a thread
        // that is still joinable terminates the program.
        for (std::thread& thread : running)
            thread.join();
        QCOMPARE(wrong.load(), 0);
    }

    void byteArraysAndDevices()
    {
        QCOMPARE(Hashing::hash(QByteArray(), Hashing::Sha1), QString("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
        // An unrecognized algorithm and a file that does not exist both give an empty string.
        QCOMPARE(Hashing::hash(QByteArray("abc"), Hashing::Unrecognized), QString());
        QCOMPARE(Hashing::hash(m_dir.filePath("missing"), Hashing::Sha1), QString());

        QByteArray data("abc");
        QBuffer opened(&data);
        QVERIFY(opened.open(QIODevice::ReadOnly));
        QCOMPARE(Hashing::hash(&opened, Hashing::Md5), QString("900150983cd24fb0d6963f7d28e17f72"));
        // hash() closes the device it is given, even one that the caller had opened, so a caller
        // that wants to go on reading must open it again.
        QVERIFY(!opened.isOpen());
    }

    // A digest of a big source looks at its token between blocks: stopped, it reads no further and answers empty.
    void digestEndsAtItsToken_data()
    {
        QTest::addColumn<int>("algorithm");
        QTest::addColumn<int>("stopAfterReads");
        QTest::addColumn<int>("mostReads");
        QTest::newRow("md5, stopped in the middle") << int(Hashing::Md5) << 1 << 2;
        QTest::newRow("sha1, stopped in the middle") << int(Hashing::Sha1) << 1 << 2;
        QTest::newRow("sha256, stopped before it began") << int(Hashing::Sha256) << 0 << 1;
        // Eight reads deliver the data and a ninth may be needed to find the end. In the stopped
        // rows the limit likewise leaves room for one read more than was asked for.
        QTest::newRow("sha512, never stopped") << int(Hashing::Sha512) << -1 << 9;
    }
    void digestEndsAtItsToken()
    {
        QFETCH(int, algorithm);
        QFETCH(int, stopAfterReads);
        QFETCH(int, mostReads);
        // Eight blocks of a digest's reads.
        QByteArray data(8 << 20, 'q');
        std::stop_source stop;
        // The device counts its reads from 1 and cannot stop before the first, so the test
        // requests that stop itself.
        if (stopAfterReads == 0)
            stop.request_stop();
        StoppingBuffer device(&data, stop, stopAfterReads);
        // The device is passed unopened here; hash() has to open it.
        const QString digest = Hashing::hash(&device, Hashing::Algorithm(algorithm), stop.get_token());
        QVERIFY2(device.reads() <= mostReads, qPrintable(QString::number(device.reads())));
        // A run that was not stopped must give the complete digest. A stopped one must give an
        // empty string and not the digest of the part it had read.
        if (stopAfterReads < 0)
            QCOMPARE(digest, Hashing::hash(data, Hashing::Algorithm(algorithm)));
        else
            QCOMPARE(digest, QString());
    }

    void fingerprint_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QByteArray() << "1540447798";
        // With nothing kept, the result is the same as for empty input.
        QTest::newRow("whitespace only") << QByteArray(" \t\r\n  \n") << "1540447798";
        QTest::newRow("abc") << QByteArray("abc") << "1621425345";
        QTest::newRow("abc spread out") << QByteArray(" a\tb\r\nc ") << "1621425345";
        // Values from an independent implementation; the patterns hold each whitespace byte.
        const auto pattern = [](qsizetype size, auto byteAt) {
            // Fills an array from a formula for each index, reduced modulo 256, so the rows need
            // no stored data. With i * 7 the bytes start 0, 7, 14 and run through all 256 values,
            // because 7 is odd.
            QByteArray data(size, Qt::Uninitialized);
            for (qsizetype i = 0; i < size; ++i)
                data[i] = char(byteAt(i) % 256);
            return data;
        };
        QTest::newRow("1000 bytes, whole words kept")
            << pattern(1000, [](qsizetype i) { return i * 7; }) << "1225806330";
        QTest::newRow("70001 bytes, two bytes after the last word")
            << pattern(70001, [](qsizetype i) { return i * i + 3 * i; }) << "391859213";
        QTest::newRow("16 MiB and 7 bytes")
            << pattern(16 * 1024 * 1024 + 7, [](qsizetype i) { return (i % 256) * (i % 256) + 3 * (i % 256); })
            << "728873742";
    }
    void fingerprint()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, expected);
        QCOMPARE(Hashing::hash(input, Hashing::Murmur2), expected);
        const QString path = m_dir.filePath("known.bin");
        QFile file(path);
        // The rows share this path, so what the previous row wrote must be gone before a shorter
        // input is written.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(input), input.size());
        file.close();
        QCOMPARE(Hashing::hash(path, Hashing::Murmur2), expected);
    }

    void fingerprintHashesOtherBytes()
    {
        // A non-breaking space and a form feed are content, not whitespace.
        QVERIFY(Hashing::hash(QByteArray("ab\xA0"
                                         "c"),
                              Hashing::Murmur2) != QString("1621425345"));
        // 1621425345 is the fingerprint of "abc"; getting it here would mean that the form feed
        // had been skipped.
        QVERIFY(Hashing::hash(QByteArray("ab\fc"), Hashing::Murmur2) != QString("1621425345"));
        // In this literal \xA0 can be followed directly by y. Before a c, as above, the string has
        // to be split, because c is a hex digit and would become part of the escape.
        const QByteArray sample("x\xA0y\fz");
        QCOMPARE(Hashing::hash(sample, Hashing::Murmur2), QString::number(referenceMurmur2(sample)));
    }

    void fingerprintIgnoresBlockSize()
    {
        QByteArray data = randomBytes(100003);
        // Whitespace at 0, 7, 14 and so on keeps shifting where the four-byte words of kept data
        // begin.
        for (qsizetype i = 0; i < data.size(); i += 7)
            data[i] = ' ';
        const uint32_t expected = referenceMurmur2(data);
        // Blocks of 5 and 7 bytes leave part of a word at their end, which has to be carried into
        // the next block. The largest one holds the whole input.
        for (unsigned long long block : {4ull, 5ull, 7ull, 4096ull, 4194304ull}) {
            ChunkedMurmurReader reader(data);
            QCOMPARE(Murmur2::hash(&reader, block, isWhite), expected);
        }
    }

    // The vector path works on 16-byte lanes and stops 32 bytes before the end; every input here puts a
    // kept or skipped byte on one of those edges.
    void fingerprintFastPathMatchesReference_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("all whitespace, 1000 bytes") << QByteArray(" \t\r\n").repeated(250);
        QTest::newRow("whitespace but the last byte") << QByteArray(63, ' ') + 'x';
        QTest::newRow("whitespace but the first byte") << 'x' + QByteArray(64, '\n');
        for (const qsizetype size : {1, 3, 4, 5, 15, 16, 17, 31, 32, 33, 47, 48, 49, 65536, 65537, 200003}) {
            QTest::addRow("%lld random bytes", qlonglong(size)) << randomBytes(size);
            QByteArray dense = randomBytes(size);
            // Steps of 3 through the four characters use them all: index 0 gets a tab, 3 a space,
            // 6 a carriage return and 9 a line feed.
            for (qsizetype i = 0; i < dense.size(); i += 3)
                dense[i] = "\t\n\r "[i % 4];
            QTest::addRow("%lld bytes, every third whitespace", qlonglong(size)) << dense;
        }
        QByteArray edges = randomBytes(4096);
        // Marks the first and last byte of every 16-byte lane: 0 and 15, 16 and 31, and so on.
        for (qsizetype i = 15; i < edges.size(); i += 16) {
            edges[i] = ' ';
            edges[i - 15] = '\t';
        }
        QTest::newRow("whitespace on every lane edge") << edges;
        // The first six values lie directly beside 9, 10, 13 and 32 or close to them. The last
        // four are the whitespace values with the top bit set, which a comparison of the low bits
        // alone would mistake for whitespace.
        QTest::newRow("bytes next to whitespace values")
            << QByteArray("\x08\x0b\x0c\x0e\x1f\x21\x89\x8a\x8d\xa0").repeated(40);
    }
    void fingerprintFastPathMatchesReference()
    {
        QFETCH(QByteArray, input);
        const QString expected = QString::number(referenceMurmur2(input));
        QCOMPARE(Hashing::hash(input, Hashing::Murmur2), expected);
        const QString path = m_dir.filePath("fingerprint.bin");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(input), input.size());
        file.close();
        QCOMPARE(Hashing::hash(path, Hashing::Murmur2), expected);
        for (unsigned long long block : {4ull, 17ull, 4194304ull}) {
            ChunkedMurmurReader reader(input);
            QCOMPARE(QString::number(Murmur2::hash(&reader, block, Murmur2::isFingerprintWhitespace)), expected);
        }
    }

    // A source of up to one read block is read once; the rows sit on that edge, put whitespace across the
    // edges of the blocks and leave 0 to 3 kept bytes after the last whole word.
    void fingerprintAcrossReadBlocks_data()
    {
        QTest::addColumn<QByteArray>("input");
        const qsizetype block = qsizetype(Murmur2::g_readBlock);
        QTest::newRow("one byte under a block") << randomBytes(block - 1);
        QTest::newRow("exactly one block") << randomBytes(block);
        QTest::newRow("one byte over a block") << randomBytes(block + 1);
        QTest::newRow("exactly one block, no whitespace") << keptBytes(block);
        QTest::newRow("one byte over a block, no whitespace") << keptBytes(block + 1);
        for (int tail = 0; tail < 4; ++tail)
            QTest::addRow("two blocks and %d kept bytes", tail) << keptBytes(2 * block + tail);
        QByteArray across = keptBytes(3 * block);
        // Ten bytes replace ten, five on each side of the edge, so the total stays at three
        // blocks.
        across.replace(block - 5, 10, "\t\n\r  \r\n\t  ");
        // One line feed ends the second block and the other begins the third.
        across.replace(2 * block - 1, 2, "\n\n");
        QTest::newRow("whitespace across both block edges") << across;
        QByteArray lastByteWhite = keptBytes(block);
        lastByteWhite[block - 1] = ' ';
        QTest::newRow("one block ending in whitespace") << lastByteWhite;
        // The kept bytes alone would fill one block, but the source is longer than that, so its
        // size and its kept count fall on different sides of the edge.
        QTest::newRow("second block all whitespace") << keptBytes(block) + QByteArray(100, '\r');
        // The first block contributes nothing, and the 7 kept bytes after it make one word and
        // three left over.
        QTest::newRow("first block all whitespace") << QByteArray(block, '\t') + keptBytes(7);
    }
    void fingerprintAcrossReadBlocks()
    {
        QFETCH(QByteArray, input);
        const uint32_t expected = referenceMurmur2(input);
        QCOMPARE(Murmur2::hash(input.constData(), size_t(input.size()), isWhite), expected);
        const QString path = m_dir.filePath("blocks.bin");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(input), input.size());
        file.close();
        QCOMPARE(Hashing::hash(path, Hashing::Murmur2), QString::number(expected));
        // The two kinds differ when the data ends exactly with a read: Eager knows the end at
        // once, while LazyEnd needs another read that finds nothing.
        for (const auto kind : {ChunkedMurmurReader::Eager, ChunkedMurmurReader::LazyEnd}) {
            for (unsigned long long block : {17ull, 65536ull, 262144ull, 4194304ull}) {
                ChunkedMurmurReader reader(input, kind);
                QCOMPARE(Murmur2::hash(&reader, block, isWhite), expected);
            }
        }
    }

    // The speed of small files comes from reading them once; a larger one is read twice, never more.
    void fingerprintReadsSmallSourcesOnce_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("passes");
        const qsizetype block = qsizetype(Murmur2::g_readBlock);
        QTest::newRow("empty") << qsizetype(0) << int(ChunkedMurmurReader::Eager) << 1;
        QTest::newRow("one block") << block << int(ChunkedMurmurReader::Eager) << 1;
        // The additional read that discovers the end returns no bytes, so the total still equals
        // one pass.
        QTest::newRow("one block, end seen late") << block << int(ChunkedMurmurReader::LazyEnd) << 1;
        // Past one block the kept bytes have to be counted before hashing can begin, hence the
        // second pass.
        QTest::newRow("one byte over a block") << block + 1 << int(ChunkedMurmurReader::Eager) << 2;
        QTest::newRow("three blocks, end seen late") << 3 * block << int(ChunkedMurmurReader::LazyEnd) << 2;
    }
    void fingerprintReadsSmallSourcesOnce()
    {
        QFETCH(qsizetype, size);
        QFETCH(int, kind);
        QFETCH(int, passes);
        const QByteArray input = randomBytes(size);
        ChunkedMurmurReader reader(input, ChunkedMurmurReader::Kind(kind));
        QCOMPARE(Murmur2::hash(&reader, 4194304, isWhite), referenceMurmur2(input));
        // For one byte over a block this expects 2 * (block + 1) bytes read and a single rewind.
        QCOMPARE(reader.bytesRead(), passes * size);
        QCOMPARE(reader.rewinds(), passes - 1);
    }

    // A large source that opens second sources is counted in parts and read once more; when a part cannot be
    // read whole the count falls back to a pass of its own. Whitespace sits on every possible part edge.
    void fingerprintCountsLargeSourcesInParts_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("passes");
        const qsizetype block = qsizetype(Murmur2::g_readBlock);
        // At each multiple of the block size the byte before the edge becomes a space and the byte
        // after it a line feed, so a part that starts or ends one byte off would miscount.
        const auto withEdges = [block](qsizetype size) {
            QByteArray data = randomBytes(size);
            for (qsizetype edge = block; edge < size; edge += block) {
                data[edge - 1] = ' ';
                data[edge] = '\n';
            }
            return data;
        };
        const qsizetype large = qsizetype(Murmur2::g_parallelCountFrom);
        // The threshold is inclusive: a source of exactly this size is counted in parts, while the
        // last row, one byte smaller, is read twice although it could open second sources.
        QTest::newRow("at the size for parts") << withEdges(large) << int(ChunkedMurmurReader::Parts) << 1;
        QTest::newRow("three bytes over") << withEdges(large + 3) << int(ChunkedMurmurReader::Parts) << 1;
        QTest::newRow("no whitespace") << keptBytes(large + 2) << int(ChunkedMurmurReader::Parts) << 1;
        // The short part makes the count unusable. It is done again over the main reader, which
        // gives the second pass.
        QTest::newRow("a part ends early") << withEdges(large + 1) << int(ChunkedMurmurReader::BrokenParts) << 2;
        QTest::newRow("no second sources") << withEdges(large) << int(ChunkedMurmurReader::Eager) << 2;
        QTest::newRow("under the size for parts") << withEdges(large - 1) << int(ChunkedMurmurReader::Parts) << 2;
    }
    void fingerprintCountsLargeSourcesInParts()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, kind);
        QFETCH(int, passes);
        const uint32_t expected = referenceMurmur2(input);
        ChunkedMurmurReader reader(input, ChunkedMurmurReader::Kind(kind));
        QCOMPARE(Murmur2::hash(&reader, Murmur2::g_readBlock, isWhite), expected);
        // The parts are read through readers of their own, so one pass here is the hashing alone.
        QCOMPARE(reader.bytesRead(), passes * input.size());
        // A file on disk knows its size and can be opened again, so it is compared in the rows
        // whose reader does the same.
        if (kind == ChunkedMurmurReader::Parts) {
            const QString path = m_dir.filePath("parts.bin");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(input), input.size());
            file.close();
            QCOMPARE(Hashing::hash(path, Hashing::Murmur2), QString::number(expected));
        }
    }

    // Every pool thread is taken by other work: the parts and the reading ahead are done by the caller instead
    // of waiting for the pool.
    void fingerprintOfLargeSourceWithAFullPool()
    {
        const QByteArray input = randomBytes(qsizetype(Murmur2::g_parallelCountFrom) + 5);
        ChunkedMurmurReader reader(input, ChunkedMurmurReader::Parts);
        uint32_t got = 0;
        // Declared after reader and got, the blocker is destroyed first and frees the pool while
        // both still exist.
        ThreadPoolBlocker blocker;
        // Without this check the test could pass although pool threads had been free to help.
        QVERIFY(blocker.isBlocking());
        QVERIFY(
            blocker.endsWithoutThePool([&] { got = Murmur2::hash(&reader, Murmur2::g_readBlock, isWhite); }, 20000));
        QCOMPARE(got, referenceMurmur2(input));
    }

    void fingerprintOfSourceThatCannotRewind()
    {
        // Nothing needs to go back over a source that fits in one block.
        const QByteArray input = randomBytes(1000);
        ChunkedMurmurReader reader(input, ChunkedMurmurReader::NoRewind);
        // Blocks of 256 bytes make this four reads, 256 three times and then 232. They must be
        // gathered in one pass, because goToBeginning() would leave this source at its end.
        QCOMPARE(Murmur2::hash(&reader, 256, isWhite), referenceMurmur2(input));
    }

    // Each vector width against the byte table: sizes around the 16- and 64-byte steps, whitespace on lane
    // edges, and nothing written past the room the caller gives.
    void byteFilterVectorsMatchTable_data()
    {
        QTest::addColumn<QByteArray>("input");
        for (const qsizetype size : {0, 1, 15, 16, 31, 32, 63, 64, 65, 127, 128, 129, 191, 4103}) {
            QTest::addRow("%lld random bytes", qlonglong(size)) << randomBytes(size);
            QTest::addRow("%lld bytes, no whitespace", qlonglong(size)) << keptBytes(size);
            // Enough repeats are made and then cut to size: for 15 bytes, 15 / 4 + 1 = 4 repeats
            // give 16 bytes, of which 15 stay. Size 0 gives an empty array.
            QTest::addRow("%lld whitespace bytes", qlonglong(size))
                << QByteArray(" \t\r\n").repeated(size / 4 + 1).left(size);
        }
        QByteArray edges = keptBytes(1024);
        // In each 64-byte step this marks the first and last byte and both sides of the first
        // 16-byte edge, at 15 and 16. The size is a multiple of 64, so i + 63 stays inside.
        for (qsizetype i = 0; i < edges.size(); i += 64) {
            edges[i] = '\n';
            edges[i + 63] = ' ';
            edges[i + 15] = '\r';
            edges[i + 16] = '\t';
        }
        QTest::newRow("whitespace on 16- and 64-byte edges") << edges;
        QByteArray dense = randomBytes(1000);
        for (qsizetype i = 0; i < dense.size(); i += 2)
            dense[i] = ' ';
        QTest::newRow("every other byte whitespace") << dense;
        QTest::newRow("bytes next to whitespace values")
            << QByteArray("\x08\x0b\x0c\x0e\x1f\x21\x89\x8a\x8d\xa0\x00\xff").repeated(30);
    }
    void byteFilterVectorsMatchTable()
    {
        QFETCH(QByteArray, input);
        QByteArray kept;
        for (char c : input) {
            if (!isWhite(c))
                kept += c;
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(input.constData());
        const size_t length = size_t(input.size());
        constexpr char guard = '\x5a';
        // Both settings of the filter must give the same count and the same bytes as the loop
        // above.
        for (const bool wide : {true, false}) {
            const Murmur2::ByteFilter filter(isWhite, wide);
            QCOMPARE(filter.countKept(bytes, length), size_t(kept.size()));
            // compact() may write up to g_compactSlack bytes beyond the input size. The 64 guard
            // bytes after that room must still hold their value when it returns.
            QByteArray out(input.size() + qsizetype(Murmur2::g_compactSlack) + 64, guard);
            const size_t copied = filter.compact(bytes, length, reinterpret_cast<unsigned char*>(out.data()));
            QCOMPARE(copied, size_t(kept.size()));
            // Bytes past the kept ones are left out of the comparison, since the filter may use
            // that room while it works.
            QCOMPARE(out.left(kept.size()), kept);
            QCOMPARE(out.mid(input.size() + qsizetype(Murmur2::g_compactSlack)), QByteArray(64, guard));
        }
    }

    // Any other skip set takes the one-byte-at-a-time path and must agree with the same sum done by hand.
    void fingerprintWithOtherSkipSet()
    {
        const QByteArray input = randomBytes(1001);
        // The cast matters where char is signed: bytes from 0x80 up would be negative, hence below
        // 0x40, and would be skipped.
        const auto skipLowBytes = [](char c) { return static_cast<unsigned char>(c) < 0x40; };
        QByteArray kept;
        for (char c : input)
            if (!skipLowBytes(c))
                kept += c;
        ChunkedMurmurReader reader(input);
        // referenceMurmur2() removes whitespace itself, which changes nothing here: 9, 10, 13 and
        // 32 are all below 0x40 and were dropped already.
        QCOMPARE(Murmur2::hash(&reader, 64, skipLowBytes), referenceMurmur2(kept));
        QCOMPARE(Murmur2::hash(input.constData(), size_t(input.size()), skipLowBytes), referenceMurmur2(kept));
    }

    void fingerprintEndsOnFailingReads()
    {
        FailingMurmurReader reader;
        // When the first read fails, no bytes are kept, and the result is the fingerprint of empty
        // input.
        QCOMPARE(Murmur2::hash(&reader, 4096, isWhite), 1540447798u);
    }
};

QUILL_TEST(HashingTest)
#include "HashingTest.moc"
