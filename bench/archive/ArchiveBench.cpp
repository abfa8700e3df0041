#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "archive/ArchiveWriter.h"
#include "archive/Hashing.h"
#include "archive/OvxZip.h"

// Compares the launcher's hashing and extraction with the standard tools on the same, cached input.
// Targets: SHA-1 at 70 % or more of sha1sum's speed; extraction within 1.5 times bsdtar's time.
namespace {
qint64 timeToolMs(const QString& tool, const QStringList& args, const QString& workingDir = QString())
{
    QProcess process;
    process.setWorkingDirectory(workingDir);
    QElapsedTimer timer;
    timer.start();
    process.start(tool, args);
    process.waitForFinished(-1);
    return process.exitCode() == 0 ? timer.elapsed() : -1;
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
        timeToolMs("cat", {path, "-o", "/dev/null"});  // warm the page cache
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

    void extractTenThousandEntries()
    {
        if (QStandardPaths::findExecutable("bsdtar").isEmpty())
            QSKIP("bsdtar not installed (libarchive-tools)");
        QTemporaryDir dir;
        const QString zip = dir.filePath("many.zip");
        {
            OvxZip::ArchiveWriter writer(zip);
            QVERIFY(writer.open());
            for (int i = 0; i < 10000; ++i) {
                const QString name = QString("d%1/file%2.txt").arg(i % 100).arg(i);
                QVERIFY(writer.addFile(name, QByteArray(512, char('a' + i % 26))));
            }
            QVERIFY(writer.close());
        }
        const QString toolOut = dir.filePath("tool");
        QVERIFY(QDir().mkpath(toolOut));
        const qint64 toolMs = timeToolMs("bsdtar", {"-xf", zip}, toolOut);
        QVERIFY(toolMs >= 0);

        QElapsedTimer timer;
        timer.start();
        const auto extracted = OvxZip::extractDir(zip, dir.filePath("ours"));
        const qint64 oursMs = timer.elapsed();
        QVERIFY(extracted);
        QCOMPARE(extracted->size(), 10000);
        qInfo() << "bsdtar" << toolMs << "ms, extractDir" << oursMs << "ms, time ratio"
                << double(oursMs) / double(std::max<qint64>(toolMs, 1));
        QVERIFY2(oursMs * 10 <= toolMs * 15, "more than 1.5 times bsdtar's time");
    }
};

QTEST_GUILESS_MAIN(ArchiveBench)
#include "ArchiveBench.moc"
