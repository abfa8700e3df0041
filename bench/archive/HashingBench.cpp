/*
 * Writes pseudo-random bytes to a temporary file, reads it once, then times an outside tool and
 * Hashing::hash on that file by turns and judges the medians. The tool's time covers starting its
 * process, while the hash is timed inside this one. The SHA-256 case also compares digests, so a
 * fast but wrong result fails.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "archive/Hashing.h"

// SHA-256 and the fingerprint of cached files against the standard tools on the same files, in interleaved
// rounds. Targets: SHA-256 at 90 % or more of sha256sum's speed; the fingerprint within 5 times the time
// `cat` needs to read the file.
namespace {
struct ToolRun
{
    // Stays -1 when the tool fails or times out, which is how the callers tell a failed run from a
    // very quick one.
    qint64 ms = -1;
    QByteArray output;
};

ToolRun runTool(const QString& tool, const QStringList& args, bool discardOutput = false)
{
    // With discardOutput the tool writes to the null device, so no pipe traffic is added to its
    // time and output comes back empty.
    QProcess process;
    if (discardOutput)
        process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(tool, args);
    if (!process.waitForFinished(300000) || process.exitCode() != 0)
        return {};
    // Taken before the output is fetched, so that copying it is not charged to the tool.
    const qint64 ms = timer.elapsed();
    return {ms, process.readAllStandardOutput()};
}

// Sorts its own copy, so the caller's list keeps its order. The list must not be empty; with 3
// rounds it picks index 1, with 7 rounds index 3.
double median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return double(values[values.size() / 2]);
}

bool writeRandomFile(const QString& path, int mebibytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run, which keeps runs comparable.
    QRandomGenerator generator(7);
    for (int i = 0; i < mebibytes; ++i) {
        generator.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}
}  // namespace

class HashingBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sha256OfOneGiB()
    {
        if (QStandardPaths::findExecutable("sha256sum").isEmpty())
            QSKIP("sha256sum not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath("big.bin");
        QVERIFY(writeRandomFile(path, 1024));
        runTool("cat", {path}, true);  // warm the page cache

        QList<qint64> ours, theirs;
        for (int round = 0; round < 3; ++round) {
            const ToolRun tool = runTool("sha256sum", {path});
            QVERIFY(tool.ms >= 0);
            theirs.append(tool.ms);
            QElapsedTimer timer;
            timer.start();
            const QString digest = Hashing::hash(path, Hashing::Sha256);
            ours.append(timer.elapsed());
            // sha256sum prints the digest before the file name, and a SHA-256 digest is 64 hex
            // digits, so the first 64 characters are enough.
            QCOMPARE(digest, QString::fromLatin1(tool.output.left(64)));
        }
        // Both sides hash the same bytes, so speed is the inverse of time: 900 ms for the tool
        // against 1000 ms here gives 0.9, which just passes.
        const double throughput = median(theirs) / median(ours);
        qInfo().noquote() << QString("SHA-256 of 1 GiB: sha256sum %1 ms, Hashing::hash %2 ms, %3x its throughput")
                                 .arg(median(theirs))
                                 .arg(median(ours))
                                 .arg(throughput, 0, 'f', 2);
        QVERIFY2(throughput >= 0.9, "below 90 % of sha256sum's throughput");
    }

    void fingerprintOfHundredMB()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("mod.jar");
        QVERIFY(writeRandomFile(path, 100));
        runTool("cat", {path}, true);

        QList<qint64> ours, reading;
        for (int round = 0; round < 7; ++round) {
            const ToolRun cat = runTool("cat", {path}, true);
            QVERIFY(cat.ms >= 0);
            // A read that rounds down to 0 ms counts as 1, so the ratio below never divides by
            // zero.
            reading.append(std::max<qint64>(cat.ms, 1));
            QElapsedTimer timer;
            timer.start();
            QVERIFY(!Hashing::hash(path, Hashing::Murmur2).isEmpty());
            ours.append(timer.elapsed());
        }
        // A ratio of times, unlike the throughput above, so lower is better: 100 ms against 25 ms
        // gives 4 and passes.
        const double ratio = median(ours) / median(reading);
        qInfo().noquote() << QString("fingerprint of 100 MiB: cat %1 ms, Hashing::hash %2 ms, %3x reading")
                                 .arg(median(reading))
                                 .arg(median(ours))
                                 .arg(ratio, 0, 'f', 1);
        QVERIFY2(ratio <= 5, "more than 5 times the time of reading the file");
    }
};

QTEST_GUILESS_MAIN(HashingBench)
#include "HashingBench.moc"
