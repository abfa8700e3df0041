#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <cstring>

#include "archive/ExtractZipTask.h"
#include "support/DiskPhases.h"
#include "support/InfoZipArchive.h"
#include "support/LoadAverage.h"
#include "support/Turns.h"

// Extraction as a player meets it: a whole program that runs ExtractZipTask on an archive that Info-ZIP's
// `zip -r` made (folder entries included), against `bsdtar -xf` on the same archive, each started fresh,
// in interleaved rounds that each start once the last one's files are behind, on a quiet disk and beside a
// syncing writer. Target: at most bsdtar's time on each.
namespace {
constexpr int g_folders = 200;
constexpr int g_files = 10000;
constexpr int g_rounds = 9;
const char* const g_childFlag = "--extract-as-program";

// The program under test: this executable started again with the flag, the archive and the target.
int extractAsProgram(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    OvxZip::ExtractZipTask task(QString::fromLocal8Bit(argv[2]), QDir(QString::fromLocal8Bit(argv[3])));
    QObject::connect(&task, &Task::finished, &app, [&] { QCoreApplication::exit(task.wasSuccessful() ? 0 : 1); });
    QMetaObject::invokeMethod(&task, &Task::start, Qt::QueuedConnection);
    return app.exec();
}

qint64 timeProgramMs(const QString& program, const QStringList& args, const QString& workingDir = QString())
{
    QProcess process;
    process.setWorkingDirectory(workingDir);
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << program << args.join(' ') << "failed:" << process.exitCode()
                             << process.readAllStandardError().right(2000);
        return -1;
    }
    return timer.elapsed();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

class ExtractProgramBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void zipMadeArchiveAsAProgram()
    {
        const QString zip = QStandardPaths::findExecutable("zip");
        const QString bsdtar = QStandardPaths::findExecutable("bsdtar");
        if (zip.isEmpty() || bsdtar.isEmpty())
            QSKIP("needs zip and bsdtar (libarchive-tools)");
        QTemporaryDir dir;
        const QString archive = dir.filePath("pack.zip");
        QVERIFY(makeInfoZipArchive(dir.path(), archive, g_files, g_folders));
        // Both read the archive from the page cache.
        QVERIFY(timeProgramMs(bsdtar, {"-tf", archive}) >= 0);

        DiskPhases phases(dir.path());
        std::array<QList<double>, 2> ours, theirs, ratios;
        bool allExtracted = true;
        for (int round = 0; round < g_rounds; ++round) {
            phases.round(round, [&](bool busy) {
                const QString toolOut = dir.filePath(QString("tool%1").arg(round));
                const QString ourOut = dir.filePath(QString("ours%1").arg(round));
                QDir().mkpath(toolOut);
                qint64 tool = -1, mine = -1;
                // Each goes first in every other round, once what the one before left is behind it.
                BenchTurns::inTurns(
                    round,
                    {[&] {
                         tool = timeProgramMs(bsdtar, {"-xf", archive}, toolOut);
                     },
                     [&] {
                         mine = timeProgramMs(QCoreApplication::applicationFilePath(), {g_childFlag, archive, ourOut});
                     }});
                allExtracted = allExtracted && tool > 0 && mine > 0 &&
                               QDir(ourOut + "/pack/f7").entryList(QDir::Files).size() == g_files / g_folders;
                theirs[busy].append(double(tool));
                ours[busy].append(double(mine));
                ratios[busy].append(double(mine) / double(tool));
                QDir(toolOut).removeRecursively();
                QDir(ourOut).removeRecursively();
            });
        }
        QVERIFY(allExtracted);
        for (const bool busy : {false, true}) {
            if (ours[busy].isEmpty())
                continue;
            const double ratio = median(ours[busy]) / median(theirs[busy]);
            qInfo().noquote() << QString(
                                     "%1 files in %2 folders (zip -r), %3, medians of %4 rounds: bsdtar -xf %5 ms, "
                                     "ExtractZipTask program %6 ms, %7x (rounds %8x-%9x)")
                                     .arg(g_files)
                                     .arg(g_folders)
                                     .arg(DiskPhases::name(busy))
                                     .arg(g_rounds)
                                     .arg(median(theirs[busy]))
                                     .arg(median(ours[busy]))
                                     .arg(ratio, 0, 'f', 2)
                                     .arg(*std::min_element(ratios[busy].begin(), ratios[busy].end()), 0, 'f', 2)
                                     .arg(*std::max_element(ratios[busy].begin(), ratios[busy].end()), 0, 'f', 2);
            QVERIFY2(ratio <= 1.0, qPrintable("slower than bsdtar -xf, " + DiskPhases::name(busy)));
        }
        qInfo().noquote() << "load:" << loadAverage();
    }
};

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], g_childFlag) == 0)
        return extractAsProgram(argc, argv);
    // Eighteen program runs over ten thousand files take longer than Qt Test's usual limit on a busy machine.
    qputenv("QTEST_FUNCTION_TIMEOUT", "3600000");
    QCoreApplication app(argc, argv);
    ExtractProgramBench bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "ExtractProgramBench.moc"
