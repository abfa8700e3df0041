/*
 * Writes log files into a temporary directory, reads them with LogFileReader::read and compares
 * the rows and levels that end up in a LogModel. Most cases run for plain and gzip files alike,
 * since both must give the same rows. The limits are tested too: file size, line length, number of
 * rows, and the memory used by a small file that inflates to a gigabyte. Each test gets a fresh
 * directory from init(), so file names can repeat.
 */
#include <sys/resource.h>
#include <zlib.h>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "SanitizerBuild.h"
#include "TestRegistry.h"
#include "archive/GZip.h"
#include "logs/LogFileReader.h"
#include "logs/LogModel.h"

namespace {
QStringList rowsOf(const LogModel& model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << model.data(model.index(row)).toString();
    return rows;
}

QList<int> levelsOf(const LogModel& model)
{
    QList<int> levels;
    for (int row = 0; row < model.rowCount(); ++row)
        levels << model.data(model.index(row), LogModel::LevelRole).toInt();
    return levels;
}

// False also when fewer bytes than asked were written, so a test does not go on with a shortened
// file.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

bool writeGz(const QString& path, const QByteArray& content)
{
    QByteArray compressed;
    return GZip::zip(content, compressed) && writeFile(path, compressed);
}

// A gzip stream of `inflatedSize` zero bytes made in small pieces, so making it does not raise the
// process's peak memory.
bool writeZeroBomb(const QString& path, qint64 inflatedSize)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Zeroed fields make zlib use its own memory functions.
    z_stream stream{};
    // 15 is the largest window, and adding 16 makes zlib write a gzip header and trailer instead
    // of its own format.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    QByteArray zeros(1 << 20, '\0');
    QByteArray out(1 << 16, '\0');
    bool ok = true;
    // The same block of zeros is fed each round, so a size that is no multiple of 1 MiB is rounded
    // up. For 1 GiB this makes 1024 rounds.
    for (qint64 done = 0; ok && done < inflatedSize; done += zeros.size()) {
        // Only the last block is sent with Z_FINISH, which ends the stream and writes the trailer.
        // For 1 GiB that is the round where done is 1023 MiB.
        const bool last = done + zeros.size() >= inflatedSize;
        stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
        stream.avail_in = uInt(zeros.size());
        // A completely filled output buffer means that deflate may hold more, so it is called
        // again until some room is left over.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = uInt(out.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            const qint64 produced = out.size() - stream.avail_out;
            ok = file.write(out.constData(), produced) == produced;
        } while (ok && stream.avail_out == 0);
    }
    // Reached after a failed write too, so the memory held by zlib is released either way.
    deflateEnd(&stream);
    return ok;
}

// The highest resident memory of the process so far, which Linux counts in KiB. It never falls, so
// a test can only measure how far it rises.
qint64 peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
}  // namespace

// Reading log files from disk, plain and compressed, into a levelled model.
class LogFileReaderTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString& name) const { return m_dir->filePath(name); }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. Assigning a new directory
    // deletes the previous one with its files.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void linesArriveWithoutLineEnds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("rows");
        // Holds blank lines of both kinds, \r\n in the middle and a bare \n at the end. None of
        // them may become a row.
        const QByteArray crlf = "first\r\n\r\n\r\nsecond\r\n\n";
        QTest::newRow("plain, CRLF and blank lines") << "a.log" << crlf << QStringList{"first", "second"};
        QTest::newRow("gzip, CRLF and blank lines") << "a.log.gz" << crlf << QStringList{"first", "second"};
        QTest::newRow("plain, last line without line feed")
            << "b.log" << QByteArray("one\ntwo") << QStringList{"one", "two"};
        QTest::newRow("gzip, last line without line feed")
            << "b.log.gz" << QByteArray("one\ntwo") << QStringList{"one", "two"};
        QTest::newRow("upper-case .GZ is read as plain text") << "c.log.GZ" << QByteArray("x\n") << QStringList{"x"};
    }
    void linesArriveWithoutLineEnds()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, rows);
        // endsWith is case-sensitive, so c.log.GZ is written uncompressed, and the reader has to
        // treat it as plain text as well.
        QVERIFY(name.endsWith(".gz") ? writeGz(path(name), content) : writeFile(path(name), content));
        LogModel model;
        // This row must be gone after the read, which replaces the content of the model instead of
        // adding to it.
        model.append(MessageLevel::Info, "left over from before");
        const auto result = LogFileReader::read(path(name), &model, LogFileReader::Leveling::Game);
        QCOMPARE(result.status, LogFileReader::Result::Ok);
        QCOMPARE(rowsOf(model), rows);
    }

    void multiByteCharactersSurviveBlockBoundaries()
    {
        // Each line is longer than an inflater block, and its accented letters fall on every possible offset.
        QByteArray content;
        QStringList expected;
        for (int i = 0; i < 6; ++i) {
            QString line = QString(5000 + i, QChar(0x00e9)) + QString::number(i);
            expected << line;
            content += line.toUtf8() + '\n';
        }
        QVERIFY(writeGz(path("utf8.log.gz"), content));
        LogModel model;
        QCOMPARE(LogFileReader::read(path("utf8.log.gz"), &model, LogFileReader::Leveling::Game).status,
                 LogFileReader::Result::Ok);
        QCOMPARE(rowsOf(model), expected);
    }

    void continuationLinesKeepTheLevelAbove()
    {
        // Only the first line names a level. The other two are a stack trace, whose last line has
        // to share the level of the line above it.
        QVERIFY(writeFile(path("trace.log"),
                          "[12:00:00] [main/ERROR]: Boom\njava.lang.RuntimeException: x\n\tat a.b(C.java:1)\n"));
        LogModel model;
        LogFileReader::read(path("trace.log"), &model, LogFileReader::Leveling::Game);
        const QList<int> levels = levelsOf(model);
        QCOMPARE(levels.size(), 3);
        QCOMPARE(levels.first(), int(MessageLevel::Error));
        QCOMPARE(levels.last(), levels.at(1));
    }

    void launcherLinesTakeTheirLevelWord()
    {
        QVERIFY(writeFile(path("launcher.log"), "  12.345 Warning: something odd\n 12.400 Debug: detail\n"));
        LogModel model;
        LogFileReader::read(path("launcher.log"), &model, LogFileReader::Leveling::Launcher);
        // The leading blanks belong to the line and are not trimmed.
        QCOMPARE(rowsOf(model), (QStringList{"  12.345 Warning: something odd", " 12.400 Debug: detail"}));
        QCOMPARE(levelsOf(model), (QList<int>{int(MessageLevel::Warning), int(MessageLevel::Debug)}));
    }

    void sizeLimitIsInclusive_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("status");
        QTest::newRow("exactly 12 MiB is read") << LogFileReader::MaxFileSize << int(LogFileReader::Result::Ok);
        QTest::newRow("one byte more is refused")
            << LogFileReader::MaxFileSize + 1 << int(LogFileReader::Result::TooBig);
    }
    void sizeLimitIsInclusive()
    {
        QFETCH(qint64, size);
        QFETCH(int, status);
        QByteArray content(size, 'a');
        // Puts a line feed at 99, 199 and so on, which gives lines of 99 letters instead of a
        // single huge one.
        for (qint64 at = 99; at < size; at += 100)
            content[at] = '\n';
        QVERIFY(writeFile(path("big.log"), content));
        LogModel model;
        // Only the status is compared, so a handful of rows is enough.
        model.setMaxLines(10);
        QCOMPARE(int(LogFileReader::read(path("big.log"), &model, LogFileReader::Leveling::Game).status), status);
    }

    void overflowStopsOrKeepsTheNewest_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::addColumn<bool>("compressed");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        const QString overflow = "Cannot display this log since the log length surpassed 100 lines.";
        // The message takes up one of the 100 rows, so at most 99 are left for lines of the log,
        // starting with the oldest.
        QTest::newRow("stop, plain") << true << false << "line 0" << overflow;
        QTest::newRow("stop, gzip") << true << true << "line 0" << overflow;
        QTest::newRow("ring, plain") << false << false << "line 900"
                                     << "line 999";
        QTest::newRow("ring, gzip") << false << true << "line 900"
                                    << "line 999";
    }
    void overflowStopsOrKeepsTheNewest()
    {
        QFETCH(bool, stop);
        QFETCH(bool, compressed);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QByteArray content;
        for (int i = 0; i < 1000; ++i)
            content += "line " + QByteArray::number(i) + '\n';
        const QString name = compressed ? "many.log.gz" : "many.log";
        QVERIFY(compressed ? writeGz(path(name), content) : writeFile(path(name), content));
        LogModel model;
        model.setMaxLines(100);
        model.setStopOnOverflow(stop);
        // Has to match the text expected by the data rows, because the model shows it as the last
        // row when it stops.
        model.setOverflowMessage("Cannot display this log since the log length surpassed 100 lines.");
        // Too many lines are no failure: the status is Ok whether the model stops or drops old
        // rows.
        QCOMPARE(LogFileReader::read(path(name), &model, LogFileReader::Leveling::Game).status,
                 LogFileReader::Result::Ok);
        const QStringList rows = rowsOf(model);
        QCOMPARE(rows.size(), 100);
        QCOMPARE(rows.first(), first);
        QCOMPARE(rows.last(), last);
    }

    void failuresCarryTheReason()
    {
        LogModel model;
        const auto missing = LogFileReader::read(path("nope.log"), &model, LogFileReader::Leveling::Game);
        QCOMPARE(missing.status, LogFileReader::Result::OpenFailed);
        QCOMPARE(missing.error, QString("it does not exist"));

        QByteArray compressed;
        QVERIFY(GZip::zip("good line\n" + QByteArray(50000, 'x'), compressed));
        // XOR with a value other than zero is sure to change the byte. The result is an int, hence
        // the cast back to char.
        compressed[compressed.size() / 2] = char(compressed[compressed.size() / 2] ^ 0x5a);
        // Removes the gzip trailer, four bytes of checksum and four of length, so the stream has
        // no proper end even if the changed byte still inflates.
        compressed.chop(8);
        QVERIFY(writeFile(path("broken.log.gz"), compressed));
        const auto broken = LogFileReader::read(path("broken.log.gz"), &model, LogFileReader::Leveling::Game);
        QCOMPARE(broken.status, LogFileReader::Result::ReadFailed);
        // Only the presence of a reason is checked here, not its wording.
        QVERIFY(!broken.error.isEmpty());
    }

    void overlongLinesAreCut_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "long.log";
        QTest::newRow("gzip") << "long.log.gz";
    }
    void overlongLinesAreCut()
    {
        QFETCH(QString, name);
        // Three times the limit, so that an excess carried over into further rows would show up as
        // more than two rows. The line after it proves that reading goes on at the next line feed.
        const QByteArray content = QByteArray(3 * LogFileReader::MaxLineBytes, 'z') + "\nafter\n";
        QVERIFY(name.endsWith(".gz") ? writeGz(path(name), content) : writeFile(path(name), content));
        LogModel model;
        QCOMPARE(LogFileReader::read(path(name), &model, LogFileReader::Leveling::Game).status,
                 LogFileReader::Result::Ok);
        const QStringList rows = rowsOf(model);
        QCOMPARE(rows.size(), 2);
        // Each z is one byte in the file and one character in the row, so the byte limit can be
        // compared with the string's length.
        QCOMPARE(rows.first().size(), LogFileReader::MaxLineBytes);
        QCOMPARE(rows.last(), "after");
    }

    void gzipBombReadsInBoundedMemory()
    {
        const QString bomb = path("bomb.log.gz");
        // The content has no line feed, so to the reader the whole gigabyte is a single line that
        // never ends.
        QVERIFY(writeZeroBomb(bomb, qint64(1) << 30));
        // A file above the limit would be refused as TooBig, and the test would say nothing about
        // inflating.
        QVERIFY(QFileInfo(bomb).size() <= LogFileReader::MaxFileSize);

        // Taken after the file is made, so the work of writing it is not counted as growth.
        const qint64 before = peakRssKiB();
        LogModel model;
        const auto result = LogFileReader::read(bomb, &model, LogFileReader::Leveling::Game);
        const qint64 grownMiB = (peakRssKiB() - before) / 1024;
        QCOMPARE(result.status, LogFileReader::Result::ReadFailed);
        // The reason has to mention a size in MiB, which tells this refusal from the error of a
        // damaged stream.
        QVERIFY2(result.error.contains("MiB"), qPrintable(result.error));
        // The address sanitizer keeps up to 256 MiB of freed blocks in quarantine and the thread sanitizer
        // shadows every byte; an unbounded read of the gigabyte would still pass either bound by far.
        const qint64 boundMiB = SanitizerBuild::ownsTheHeap ? 384 : 32;
        QVERIFY2(grownMiB < boundMiB, qPrintable(QString("peak memory grew by %1 MiB").arg(grownMiB)));
    }
};

QUILL_TEST(LogFileReaderTest)
#include "LogFileReaderTest.moc"
