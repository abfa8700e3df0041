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
#include "net/DownloadBaselines.h"

// Installing a legacy FTB pack archive of 5,000 entries and 300 MiB from the loopback fake against a plain
// download of the same archive followed by `bsdtar -x`, in the same run, once as it comes and once keeping what it
// wrote. Targets: at most 1.1 times the faster plain loop that keeps its files, and no event-loop stall of 100 ms
// or more during the install.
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

        QList<qint64> plain, plainDownloads, plainUnpacks, ours;
        DownloadBaselines::KeepingLoops keeping;
        qint64 stall = 0;
        for (int round = 0; round < g_rounds; ++round) {
            // The keeping loops unpack the archive as written here, the same bytes they download.
            QVERIFY(keeping.measure({url}, 1, [&](KeepBy keep) {
                const QString kept = dir.filePath("kept");
                const qint64 unpacked = timeBsdtarEach({archive}, kept, keep);
                QDir(kept).removeRecursively();
                return unpacked;
            }));
            const QString out = dir.filePath(QString("plain%1").arg(round));
            QVERIFY(QDir().mkpath(out));
            const QString downloaded = dir.filePath("downloaded.zip");
            const qint64 downloadMs = timePlainDownload(*net.network(), url, downloaded);
            QVERIFY(downloadMs >= 0);
            const qint64 toolMs = timeBsdtar(downloaded, out);
            QVERIFY(toolMs >= 0);
            plain << std::max<qint64>(downloadMs + toolMs, 1);
            plainDownloads << downloadMs;
            plainUnpacks << toolMs;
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
        qInfo().noquote() << DownloadBaselines::againstKeepingLoop(
            QString("%1 entries, %2 MiB, medians of %3 rounds: install")
                .arg(g_entries)
                .arg(g_totalBytes >> 20)
                .arg(g_rounds),
            medianOf(ours), keeping, medianOf(plain));
        qInfo().noquote() << QString(
                                 "shares: the faster keeping loop %1; the plain loop download %2 ms + bsdtar %3 ms; "
                                 "longest event-loop stall %4 ms")
                                 .arg(keeping.fasterShares("download", "bsdtar"))
                                 .arg(medianOf(plainDownloads))
                                 .arg(medianOf(plainUnpacks))
                                 .arg(stall);
        QVERIFY2(DownloadBaselines::meetsKeepingGoal(medianOf(ours), keeping),
                 "more than 1.1 times the plain download and bsdtar that keep their files");
        QVERIFY2(stall < 100, "the event loop stalled for 100 ms or more");
    }
};

QTEST_GUILESS_MAIN(LegacyFtbPackBench)
#include "LegacyFtbPackBench.moc"
