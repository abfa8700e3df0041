#include <QBuffer>
#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "TestRegistry.h"
#include "archive/Hashing.h"

namespace {
// Reads through a fixed window so the fingerprint sees arbitrary block boundaries.
class ChunkedMurmurReader final : public Murmur2::Reader
{
public:
    explicit ChunkedMurmurReader(QByteArray data) : m_data(std::move(data)) {}
    int read(char* buffer, int length) override
    {
        const int n = std::min<qsizetype>(length, m_data.size() - m_pos);
        memcpy(buffer, m_data.constData() + m_pos, n);
        m_pos += n;
        return n;
    }
    bool eof() override { return m_pos >= m_data.size(); }
    void goToBeginning() override { m_pos = 0; }
    void close() override {}

private:
    QByteArray m_data;
    qsizetype m_pos = 0;
};

// A source whose reads fail before it reports its end.
class FailingMurmurReader final : public Murmur2::Reader
{
public:
    int read(char*, int) override { return -1; }
    bool eof() override { return false; }
    void goToBeginning() override {}
    void close() override {}
};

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
    Murmur2::IncrementalHashInfo info{1u ^ uint32_t(kept.size()), uint32_t(kept.size())};
    qsizetype offset = 0;
    while (info.len >= 4) {
        Murmur2::FourBytes_MurmurHash2(reinterpret_cast<const unsigned char*>(kept.constData() + offset), info);
        offset += 4;
    }
    Murmur2::FourBytes_MurmurHash2(reinterpret_cast<const unsigned char*>(kept.constData() + offset), info);
    return info.hash;
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray data((size + 3) / 4 * 4, Qt::Uninitialized);
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
    data.truncate(size);
    return data;
}
}  // namespace

class HashingTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void names()
    {
        QCOMPARE(Hashing::algorithmFromString("sha512"), Hashing::Sha512);
        QCOMPARE(Hashing::algorithmFromString("murmur2"), Hashing::Murmur2);
        QCOMPARE(Hashing::algorithmFromString("SHA512"), Hashing::Unrecognized);
        QCOMPARE(Hashing::algorithmFromString("unknown"), Hashing::Unrecognized);
        QCOMPARE(Hashing::algorithmFromString(QString()), Hashing::Unrecognized);
        QCOMPARE(Hashing::algorithmToString(Hashing::Unrecognized), QString("unknown"));
        QCOMPARE(Hashing::algorithmToString(Hashing::Algorithm(42)), QString("unknown"));
        QCOMPARE(Hashing::algorithmToString(Hashing::Md4), QString("md4"));
    }

    void matchesCoreutils_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("0 B") << qsizetype(0);
        QTest::newRow("1 B") << qsizetype(1);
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
            const QString expected = QString::fromLatin1(process.readAllStandardOutput()).section(' ', 0, 0);
            QCOMPARE(Hashing::hash(path, algorithm), expected);
        }
        QCOMPARE(Hashing::hash(path, Hashing::Md4),
                 QString::fromLatin1(QCryptographicHash::hash(randomBytes(size), QCryptographicHash::Md4).toHex()));
    }

    void byteArraysAndDevices()
    {
        QCOMPARE(Hashing::hash(QByteArray(), Hashing::Sha1), QString("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
        QCOMPARE(Hashing::hash(QByteArray("abc"), Hashing::Unrecognized), QString());
        QCOMPARE(Hashing::hash(m_dir.filePath("missing"), Hashing::Sha1), QString());

        QByteArray data("abc");
        QBuffer opened(&data);
        QVERIFY(opened.open(QIODevice::ReadOnly));
        QCOMPARE(Hashing::hash(&opened, Hashing::Md5), QString("900150983cd24fb0d6963f7d28e17f72"));
        QVERIFY(!opened.isOpen());
    }

    void fingerprint_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QByteArray() << "1540447798";
        QTest::newRow("whitespace only") << QByteArray(" \t\r\n  \n") << "1540447798";
        QTest::newRow("abc") << QByteArray("abc") << "1621425345";
        QTest::newRow("abc spread out") << QByteArray(" a\tb\r\nc ") << "1621425345";
    }
    void fingerprint()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, expected);
        QCOMPARE(Hashing::hash(input, Hashing::Murmur2), expected);
    }

    void fingerprintHashesOtherBytes()
    {
        // A non-breaking space and a form feed are content, not whitespace.
        QVERIFY(Hashing::hash(QByteArray("ab\xA0"
                                         "c"),
                              Hashing::Murmur2) != QString("1621425345"));
        QVERIFY(Hashing::hash(QByteArray("ab\fc"), Hashing::Murmur2) != QString("1621425345"));
        const QByteArray sample("x\xA0y\fz");
        QCOMPARE(Hashing::hash(sample, Hashing::Murmur2), QString::number(referenceMurmur2(sample)));
    }

    void fingerprintIgnoresBlockSize()
    {
        QByteArray data = randomBytes(100003);
        for (qsizetype i = 0; i < data.size(); i += 7)
            data[i] = ' ';
        const uint32_t expected = referenceMurmur2(data);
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
            for (qsizetype i = 0; i < dense.size(); i += 3)
                dense[i] = "\t\n\r "[i % 4];
            QTest::addRow("%lld bytes, every third whitespace", qlonglong(size)) << dense;
        }
        QByteArray edges = randomBytes(4096);
        for (qsizetype i = 15; i < edges.size(); i += 16) {
            edges[i] = ' ';
            edges[i - 15] = '\t';
        }
        QTest::newRow("whitespace on every lane edge") << edges;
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

    // Any other skip set takes the one-byte-at-a-time path and must agree with the same sum done by hand.
    void fingerprintWithOtherSkipSet()
    {
        const QByteArray input = randomBytes(1001);
        const auto skipLowBytes = [](char c) { return static_cast<unsigned char>(c) < 0x40; };
        QByteArray kept;
        for (char c : input)
            if (!skipLowBytes(c))
                kept += c;
        ChunkedMurmurReader reader(input);
        QCOMPARE(Murmur2::hash(&reader, 64, skipLowBytes), referenceMurmur2(kept));
        QCOMPARE(Murmur2::hash(input.constData(), size_t(input.size()), skipLowBytes), referenceMurmur2(kept));
    }

    void fingerprintEndsOnFailingReads()
    {
        FailingMurmurReader reader;
        QCOMPARE(Murmur2::hash(&reader, 4096, isWhite), 1540447798u);
    }
};

QUILL_TEST(HashingTest)
#include "HashingTest.moc"
