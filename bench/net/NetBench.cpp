#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "LoopbackHttpServer.h"
#include "net/Download.h"
#include "net/NetJob.h"

namespace {
// Peak resident memory of this process so far, in KiB.
qint64 peakResidentKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

bool finishes(Task* task, int timeoutMs)
{
    QSignalSpy finished(task, &Task::finished);
    task->start();
    return !finished.isEmpty() || finished.wait(timeoutMs);
}
}  // namespace

// Downloads must stream: memory stays flat for a huge file, and many small files keep pace with curl.
class NetBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hugeDownloadKeepsMemoryFlat()
    {
        LoopbackHttpServer server;
        QVERIFY(server.start());
        server.route("GET", "/huge", LoopbackHttpServer::Response::generated(1LL << 30));
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        QTemporaryDir dir;

        const qint64 before = peakResidentKiB();
        auto download = Net::Download::makeFile(server.url("/huge"), dir.filePath("huge.bin"));
        download->setNetwork(&network);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(finishes(download.get(), 600000));
        QVERIFY2(download->wasSuccessful(), qPrintable(download->failReason()));
        const qint64 growthMiB = (peakResidentKiB() - before) / 1024;
        qInfo() << "1 GiB in" << timer.elapsed() << "ms; peak memory grew by" << growthMiB << "MiB";
        QVERIFY(growthMiB <= 64);
    }

    void manySmallFilesKeepPaceWithCurl()
    {
        constexpr int files = 2000;
        LoopbackHttpServer server;
        QVERIFY(server.start());
        QByteArray curlConfig;
        for (int i = 0; i < files; ++i) {
            const QString path = QString("/f/%1").arg(i);
            server.route("GET", path, LoopbackHttpServer::Response::ok(QByteArray(2048, char('a' + i % 26))));
            curlConfig += "url = \"" + server.url(path).toEncoded() + "\"\noutput = \"/dev/null\"\n";
        }
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);

        auto job = makeShared<NetJob>("small files", &network, 6);
        QList<QByteArray*> outputs;
        for (int i = 0; i < files; ++i) {
            auto [download, output] = Net::Download::makeByteArray(server.url(QString("/f/%1").arg(i)));
            job->addNetAction(download);
            outputs.append(output);
        }
        QElapsedTimer timer;
        timer.start();
        QVERIFY(finishes(job.get(), 600000));
        QVERIFY(job->wasSuccessful());
        const qint64 ours = timer.elapsed();

        const QString curl = QStandardPaths::findExecutable("curl");
        if (curl.isEmpty())
            QSKIP(qPrintable(QString("curl not found; NetJob took %1 ms").arg(ours)));
        QTemporaryDir dir;
        QFile config(dir.filePath("urls.txt"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(curlConfig);
        config.close();
        QProcess process;
        QSignalSpy done(&process, &QProcess::finished);
        timer.restart();
        process.start(curl,
                      {"--silent", "--parallel", "--parallel-max", "6", "--noproxy", "*", "-K", config.fileName()});
        QVERIFY(done.wait(600000));
        const qint64 theirs = timer.elapsed();
        qInfo() << files << "files: NetJob" << ours << "ms, curl" << theirs << "ms";
        QVERIFY(ours <= theirs * 3 / 2);
    }
};

QTEST_GUILESS_MAIN(NetBench)
#include "NetBench.moc"
