/*
 * Checks the gzip helpers in memory and on files: GZip::zip and GZip::unzip on whole byte arrays,
 * and GZip::readGzFileByBlocks, which hands decoded blocks to a callback. The compressed fixtures
 * are made with GZip::zip itself, then cut, joined or written to a temporary file as a test needs.
 * The array functions answer with a bool, the block reader with an error text that is empty on
 * success.
 */
#include <QTemporaryDir>
#include <QTest>

#include "TestRegistry.h"
#include "archive/GZip.h"

namespace {
// QVERIFY cannot be used in a function that returns a value, so a failure here ends the whole
// program with qFatal.
QByteArray gzipOf(const QByteArray& data)
{
    QByteArray out;
    if (!GZip::zip(data, out))
        qFatal("zip failed");
    return out;
}

// The text is the same on every call, so a test may call this again to compare. The numbers start
// 0, 7919, 5831 (15838 % 10007), and the largest product, 19999 * 7919, still fits in an int.
QByteArray sampleText()
{
    QByteArray text;
    for (int i = 0; i < 20000; ++i)
        text += QByteArray::number(i * 7919 % 10007) + ' ';
    return text;
}
}  // namespace

class GZipTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    QString fileWith(const QString& name, const QByteArray& data)
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write fixture");
        f.write(data);
        // The destructor of f flushes and closes the file on return, so the caller can open the
        // path and find all the data.
        return f.fileName();
    }

private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("one byte") << QByteArray("x");
        QTest::newRow("text") << sampleText();
        // 8 MiB of zeros compress to a few KiB: the output grows through many doublings.
        QTest::newRow("highly compressible") << QByteArray(8 * 1024 * 1024, '\0');
    }
    void roundTrip()
    {
        QFETCH(QByteArray, data);
        const QByteArray compressed = gzipOf(data);
        // These are the two identifying bytes at the start of a gzip stream.
        QVERIFY(compressed.startsWith("\x1f\x8b"));
        QByteArray back;
        QVERIFY(GZip::unzip(compressed, back));
        QCOMPARE(back.size(), data.size());
        // Compared with == and not QCOMPARE, so a failure does not try to print megabytes of data.
        QVERIFY(back == data);
    }

    void emptyStaysEmpty()
    {
        // The old content shows that an empty input clears the output and does not merely leave it
        // alone.
        QByteArray out("stale");
        QVERIFY(GZip::zip(QByteArray(), out));
        QVERIFY(out.isEmpty());
        out = "stale";
        QVERIFY(GZip::unzip(QByteArray(), out));
        QVERIFY(out.isEmpty());
    }

    void refusesWhatIsNotGzip_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("plain text") << QByteArray("just some text, not compressed");
        // qCompress puts a four-byte length before its zlib stream; without it the data is valid
        // zlib but has no gzip header.
        QTest::newRow("zlib wrapper") << qCompress(sampleText()).mid(4);
        const QByteArray whole = gzipOf(sampleText());
        QTest::newRow("truncated") << whole.left(whole.size() / 2);
        // A gzip trailer is eight bytes, checksum and length. Here the compressed data is whole
        // and just the length is gone, yet the input must be refused.
        QTest::newRow("missing trailer") << whole.left(whole.size() - 4);
    }
    void refusesWhatIsNotGzip()
    {
        QFETCH(QByteArray, input);
        QByteArray out("left over");
        QVERIFY(!GZip::unzip(input, out));
        QVERIFY(out.isEmpty());
    }

    void outputLimit()
    {
        const QByteArray bomb = gzipOf(QByteArray(4 * 1024 * 1024, 'a'));
        QByteArray out;
        QVERIFY(!GZip::unzip(bomb, out, 1024 * 1024));
        QVERIFY2(out.isEmpty(), "no partial output after a failure");
        // The limit is inclusive: 4 MiB of output passes a limit of exactly 4 MiB.
        QVERIFY(GZip::unzip(bomb, out, 4 * 1024 * 1024));
        QCOMPARE(out.size(), 4 * 1024 * 1024);
    }

    void onlyFirstMemberIsDecoded()
    {
        QByteArray out;
        // Two gzip members in a row are legal; unzip() stops after the first and still reports
        // success.
        QVERIFY(GZip::unzip(gzipOf("first") + gzipOf("second"), out));
        QCOMPARE(out, QByteArray("first"));
    }

    void readByBlocks()
    {
        const QByteArray text = sampleText();
        QFile file(fileWith("log.gz", gzipOf(text)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray gathered;
        int blocks = 0;
        QCOMPARE(GZip::readGzFileByBlocks(&file,
                                          [&](const QByteArray& block) {
                                              gathered += block;
                                              ++blocks;
                                              return true;
                                          }),
                 QString());
        QVERIFY(gathered == text);
        // More than one call proves that the text arrived in pieces.
        QVERIFY(blocks > 1);
    }

    void readByBlocksErrors()
    {
        QFile empty(fileWith("empty.gz", QByteArray()));
        QVERIFY(empty.open(QIODevice::ReadOnly));
        // An empty file is an error here, whereas unzip() accepts an empty array.
        QCOMPARE(GZip::readGzFileByBlocks(&empty, [](const QByteArray&) { return true; }),
                 QString("invalid or incomplete deflate data"));

        const QByteArray text = sampleText();
        const QByteArray compressed = gzipOf(text);
        QFile truncated(fileWith("cut.gz", compressed.left(compressed.size() / 2)));
        QVERIFY(truncated.open(QIODevice::ReadOnly));
        QByteArray gathered;
        QCOMPARE(GZip::readGzFileByBlocks(&truncated,
                                          [&](const QByteArray& block) {
                                              gathered += block;
                                              return true;
                                          }),
                 QString("invalid or incomplete deflate data"));
        // Blocks decoded before the cut have already reached the callback when the error is
        // returned, so a caller must check the returned text before relying on what it gathered.
        QVERIFY(!gathered.isEmpty());
        QVERIFY(text.startsWith(gathered));
    }

    void handlerStopsEarly()
    {
        QFile file(fileWith("stop.gz", gzipOf(sampleText())));
        QVERIFY(file.open(QIODevice::ReadOnly));
        int calls = 0;
        // The comma expression counts the call and then returns false. Stopping this way is no
        // error, so the returned text stays empty.
        QCOMPARE(GZip::readGzFileByBlocks(&file, [&](const QByteArray&) { return ++calls, false; }), QString());
        QCOMPARE(calls, 1);
    }
};

QUILL_TEST(GZipTest)
#include "GZipTest.moc"
