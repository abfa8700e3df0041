#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>

#include "archive/Hashing.h"
#include "archive/OvxZip.h"
#include "support/DiskPhases.h"
#include "support/InfoZipArchive.h"
#include "support/Turns.h"

// Compares the launcher's hashing and extraction with the standard tools on the same, cached input (for
// extraction as a whole program, see ExtractProgramBench).
// Targets: SHA-1 at 70 % or more of sha1sum's speed; extracting many small entries within 1.1 times bsdtar's
// time.
namespace {
qint64 timeToolMs(const QString& tool, const QStringList& args, const QString& workingDir = QString())
{
    QProcess process;
    process.setWorkingDirectory(workingDir);
    QElapsedTimer timer;
    timer.start();
    process.start(tool, args);
    process.waitForFinished(300000);
    return process.exitCode() == 0 ? timer.elapsed() : -1;
}

// Reads the file once, so every timed run finds it in the page cache.
void warmPageCache(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    while (!file.read(1 << 20).isEmpty()) {
    }
}

double median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return double(values[values.size() / 2]);
}
}  // namespace

class ArchiveBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sha1OfOneGiB()
    {
        if (QStandardPaths::findExecutable("sha1sum").isEmpty())
            QSKIP("sha1sum not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath("big.bin");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray block(1 << 20, Qt::Uninitialized);
            QRandomGenerator generator(7);
            for (int i = 0; i < 1024; ++i) {
                generator.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
                f.write(block);
            }
        }
        warmPageCache(path);
        timeToolMs("sha1sum", {path});
        const qint64 toolMs = timeToolMs("sha1sum", {path});
        QElapsedTimer timer;
        timer.start();
        const QString digest = Hashing::hash(path, Hashing::Sha1);
        const qint64 oursMs = timer.elapsed();
        QCOMPARE(digest.size(), 40);
        qInfo() << "sha1sum" << toolMs << "ms, Hashing::hash" << oursMs << "ms, speed ratio"
                << double(toolMs) / double(oursMs);
        QVERIFY2(oursMs * 70 <= toolMs * 100, "slower than 70 % of sha1sum");
    }

    // 10,000 entries of 1-8 KiB in 200 folders, zipped by Info-ZIP (folder entries included), extracted by bsdtar
    // and by extractDir in interleaved rounds into fresh folders, each removed and settled before the next
    // extraction, on a quiet disk and beside a syncing writer; the medians are compared on each.
    void extractTenThousandSmallEntries()
    {
        if (QStandardPaths::findExecutable("bsdtar").isEmpty() || QStandardPaths::findExecutable("zip").isEmpty())
            QSKIP("needs bsdtar (libarchive-tools) and zip");
        constexpr int entries = 10000;
        constexpr int rounds = 5;
        QTemporaryDir dir;
        const QString zip = dir.filePath("many.zip");
        QVERIFY(makeInfoZipArchive(dir.path(), zip, entries, 200));
        warmPageCache(zip);

        DiskPhases phases(dir.path());
        std::array<QList<qint64>, 2> ours, theirs;
        bool allExtracted = true;
        for (int round = 0; round < rounds; ++round) {
            phases.round(round, [&](bool busy) {
                const QString toolOut = dir.filePath("tool");
                const QString oursOut = dir.filePath("ours");
                const auto tool = [&] {
                    QDir().mkpath(toolOut);
                    const qint64 toolMs = timeToolMs("bsdtar", {"-xf", zip}, toolOut);
                    theirs[busy].append(toolMs < 0 ? -1 : std::max<qint64>(toolMs, 1));
                    QDir(toolOut).removeRecursively();
                };
                const auto extractDir = [&] {
                    QElapsedTimer timer;
                    timer.start();
                    const auto extracted = OvxZip::extractDir(zip, oursOut);
                    ours[busy].append(timer.elapsed());
                    allExtracted = allExtracted && extracted && extracted->size() >= entries;
                    QDir(oursOut).removeRecursively();
                };
                BenchTurns::inTurns(round, {tool, extractDir});
            });
        }
        QVERIFY(allExtracted);
        for (const bool busy : {false, true}) {
            if (theirs[busy].isEmpty())
                continue;
            QVERIFY(*std::min_element(theirs[busy].begin(), theirs[busy].end()) > 0);
            const double ratio = median(ours[busy]) / median(theirs[busy]);
            qInfo().noquote() << QString(
                                     "%1 small entries, %2, medians of %3 rounds: bsdtar %4 ms, extractDir %5 ms, "
                                     "%6x")
                                     .arg(entries)
                                     .arg(DiskPhases::name(busy))
                                     .arg(rounds)
                                     .arg(median(theirs[busy]))
                                     .arg(median(ours[busy]))
                                     .arg(ratio, 0, 'f', 2);
            QVERIFY2(ratio <= 1.1, qPrintable("more than 1.1 times bsdtar's time, " + DiskPhases::name(busy)));
        }
    }
};

QTEST_GUILESS_MAIN(ArchiveBench)
#include "ArchiveBench.moc"
