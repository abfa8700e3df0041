#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstring>

#include "archive/ExtractZipTask.h"
#include "support/InfoZipArchive.h"
#include "support/LoadAverage.h"

// Extraction as a player meets it: a whole program that runs ExtractZipTask on an archive that Info-ZIP's
// `zip -r` made (folder entries included), against `bsdtar -xf` on the same archive, each started fresh,
// in interleaved rounds. Target: at most bsdtar's time.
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

        QList<double> ours, theirs, ratios;
        for (int round = 0; round < g_rounds; ++round) {
            const QString toolOut = dir.filePath(QString("tool%1").arg(round));
            const QString ourOut = dir.filePath(QString("ours%1").arg(round));
            QVERIFY(QDir().mkpath(toolOut));
            qint64 tool = -1, mine = -1;
            // Each goes first in every other round.
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn + round) % 2 == 0)
                    tool = timeProgramMs(bsdtar, {"-xf", archive}, toolOut);
                else
                    mine = timeProgramMs(QCoreApplication::applicationFilePath(), {g_childFlag, archive, ourOut});
            }
            QVERIFY(tool > 0 && mine > 0);
            QCOMPARE(QDir(ourOut + "/pack/f7").entryList(QDir::Files).size(), g_files / g_folders);
            theirs.append(double(tool));
            ours.append(double(mine));
            ratios.append(double(mine) / double(tool));
            QDir(toolOut).removeRecursively();
            QDir(ourOut).removeRecursively();
        }
        const double ratio = median(ours) / median(theirs);
        qInfo().noquote() << QString(
                                 "%1 files in %2 folders (zip -r), medians of %3 rounds: bsdtar -xf %4 ms, "
                                 "ExtractZipTask program %5 ms, %6x (rounds %7x-%8x)")
                                 .arg(g_files)
                                 .arg(g_folders)
                                 .arg(g_rounds)
                                 .arg(median(theirs))
                                 .arg(median(ours))
                                 .arg(ratio, 0, 'f', 2)
                                 .arg(*std::min_element(ratios.begin(), ratios.end()), 0, 'f', 2)
                                 .arg(*std::max_element(ratios.begin(), ratios.end()), 0, 'f', 2);
        qInfo().noquote() << "load:" << loadAverage();
        QVERIFY2(ratio <= 1.0, "slower than bsdtar -xf");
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
