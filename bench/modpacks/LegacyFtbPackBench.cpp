#include <QEventLoop>
#include <QFile>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "ArchiveFixture.h"
#include "FakeLegacyFtbServer.h"
#include "GameInstanceFixture.h"
#include "NetTestFixture.h"
#include "modpacks/BenchProbes.h"
#include "modpacks/legacyftb/LegacyFTBPackInstallTask.h"

// Installing a legacy FTB pack archive of 5,000 entries and 300 MiB from the loopback fake against a plain
// download of the same archive followed by `bsdtar -x`, in the same run. Targets: at most 1.5 times the
// baseline, and no event-loop stall of 100 ms or more during the install.
namespace {
constexpr int g_entries = 5000;
constexpr qint64 g_totalBytes = 300LL * 1024 * 1024;
constexpr int g_rounds = 3;

// GET `url` into `path` with nothing but the network access manager and a file; its time in ms, or -1.
qint64 timePlainDownload(QNetworkAccessManager& network, const QUrl& url, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    QElapsedTimer timer;
    timer.start();
    QNetworkReply* reply = network.get(QNetworkRequest(url));
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, &file] { file.write(reply->readAll()); });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    file.write(reply->readAll());
    const bool ok = reply->isFinished() && reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    file.close();
    return ok ? timer.elapsed() : -1;
}
}  // namespace

class LegacyFtbPackBench : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void installAgainstDownloadAndBsdtar()
    {
        if (QStandardPaths::findExecutable("bsdtar").isEmpty())
            QSKIP("needs bsdtar (libarchive-tools)");
        NetTestFixture net;
        QVERIFY(net.start());
        net.useCache();
        net.cache()->addBase("FTBPacks", net.dir()->filePath("cache/FTBPacks"));
        FakeLegacyFtbServer ftb(*net.server());
        ftb.install(*net.context());
        GameFixture games;

        QTemporaryDir dir;
        QRandomGenerator generator(7);
        QList<ArchiveFixture::Entry> entries{ArchiveFixture::file("instMods/a.zip", "jar")};
        const qint64 size = g_totalBytes / g_entries;
        for (int i = 1; i < g_entries; ++i) {
            QByteArray bytes(size, Qt::Uninitialized);
            generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
            entries << ArchiveFixture::file(QString("minecraft/mods/f%1/file%2.bin").arg(i % 100).arg(i), bytes);
        }
        const QString archive = dir.filePath("pack.zip");
        QVERIFY(ArchiveFixture::write(archive, entries));
        entries.clear();
        {
            QFile file(archive);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // In 1 MiB pieces: one write of the whole body would stall the shared event loop on the fake's side.
            ftb.serve("modpacks/Big/1_0/Big.zip", LoopbackHttpServer::Response::ok(file.readAll()).slow(1 << 20, 1));
        }
        const QUrl url(ftb.baseUrl() + "modpacks/Big/1_0/Big.zip");

        LegacyFTB::Modpack pack;
        pack.name = "Big";
        pack.mcVersion = "1.7.10";
        pack.dir = "Big";
        pack.url = "Big.zip";

        QList<qint64> plain, ours;
        qint64 stall = 0;
        for (int round = 0; round < g_rounds; ++round) {
            const QString out = dir.filePath(QString("plain%1").arg(round));
            QVERIFY(QDir().mkpath(out));
            const QString downloaded = dir.filePath("downloaded.zip");
            const qint64 downloadMs = timePlainDownload(*net.network(), url, downloaded);
            QVERIFY(downloadMs >= 0);
            const qint64 toolMs = timeBsdtar(downloaded, out);
            QVERIFY(toolMs >= 0);
            plain << std::max<qint64>(downloadMs + toolMs, 1);
            QDir(out).removeRecursively();
            QFile::remove(downloaded);

            QTemporaryDir staging;
            LegacyFTB::PackInstallTask task(PackServices{net.context(), &games.metadata(), nullptr, nullptr}, pack,
                                            "1.0");
            task.setName(InstanceName("Big", "1.0"));
            task.setIconKey("default");
            task.setGlobalSettings(games.globalSettings());
            task.setStagingPath(staging.path());
            QElapsedTimer timer;
            timer.start();
            PackStallProbe probe;
            QVERIFY(runToEnd(&task, 600000));
            QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));
            ours << timer.elapsed();
            stall = std::max(stall, probe.longestMs());
            // Every round downloads again: the cached copy is revalidated against a server without ETags.
            QFile::remove(net.dir()->filePath("cache/FTBPacks/Big/1_0/Big.zip"));
        }
        const double ratio = medianOf(ours) / medianOf(plain);
        qInfo().noquote() << QString(
                                 "%1 entries, %2 MiB, medians of %3 rounds: download + bsdtar %4 ms, install %5 ms, "
                                 "%6x; longest event-loop stall %7 ms")
                                 .arg(g_entries)
                                 .arg(g_totalBytes >> 20)
                                 .arg(g_rounds)
                                 .arg(medianOf(plain))
                                 .arg(medianOf(ours))
                                 .arg(ratio, 0, 'f', 2)
                                 .arg(stall);
        QVERIFY2(ratio <= 1.5, "more than 1.5 times a plain download and bsdtar");
        QVERIFY2(stall < 100, "the event loop stalled for 100 ms or more");
    }
};

QTEST_GUILESS_MAIN(LegacyFtbPackBench)
#include "LegacyFtbPackBench.moc"
