#include <QEventLoop>
#include <QFile>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "ArchiveFixture.h"
#include "FakeLegacyFtbServer.h"
#include "GameCreationFixture.h"
#include "NetTestFixture.h"
#include "modpacks/BenchProbes.h"
#include "modpacks/legacyftb/LegacyFTBPackInstallTask.h"
#include "net/DownloadBaselines.h"
#include "support/DiskPhases.h"
#include "support/LongBenchMain.h"

// Installing a legacy FTB pack archive of 5,000 entries and 300 MiB from the loopback fake against a plain
// download of the same archive followed by `bsdtar -x`, in the same run, once as it comes and once keeping what it
// wrote, in rounds that take turns on a quiet and on a busy disk. The install is staged and committed into the
// instance list as the new-instance dialog does it and timed to the commit's end. Targets on each disk: at most 1.1
// times the faster plain loop that keeps its files, and no event-loop stall of 100 ms or more during the install.
namespace {
constexpr int g_entries = 5000;
constexpr qint64 g_totalBytes = 300LL * 1024 * 1024;
constexpr int g_rounds = 5;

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
        // Its list receives the installs, committed as the new-instance dialog commits them.
        GameCreationFixture launcher;
        QVERIFY(launcher.isValid());
        GameFixture& games = launcher.games();
        InstanceList& instances = *launcher.instances();
        const QStringList kept = instanceIds(instances);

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

        QTemporaryDir scratch;
        DiskPhases phases(scratch.path());
        std::array<PackFigures, 2> figures;
        std::array<QList<qint64>, 2> plainDownloads, plainUnpacks;
        const auto keeping = [&](PackFigures& phase) {
            // The keeping loops unpack the archive as written here, the same bytes they download. The install
            // keeps its copy only in the download cache, left to the system: the loop that syncs each file
            // leaves the download so too.
            phase.keeping.measure({url}, 1,
                                  [&](KeepBy keep) {
                                      const QString unpacked = dir.filePath("kept");
                                      const qint64 ms = timeBsdtarEach({archive}, unpacked, keep);
                                      QDir(unpacked).removeRecursively();
                                      return ms;
                                  },
                                  {0});
        };
        const auto timePlain = [&](bool busy) {
            const QString out = dir.filePath("plain");
            const QString downloaded = dir.filePath("downloaded.zip");
            const qint64 downloadMs = QDir().mkpath(out) ? timePlainDownload(*net.network(), url, downloaded) : -1;
            const qint64 toolMs = downloadMs >= 0 ? timeBsdtar(downloaded, out) : -1;
            figures[busy].plain << (downloadMs < 0 || toolMs < 0 ? -1 : std::max<qint64>(downloadMs + toolMs, 1));
            plainDownloads[busy] << downloadMs;
            plainUnpacks[busy] << toolMs;
            QDir(out).removeRecursively();
            QFile::remove(downloaded);
        };
        const auto install = [&](PackFigures& phase) {
            auto* task = new LegacyFTB::PackInstallTask(
                PackServices{net.context(), &games.metadata(), nullptr, nullptr}, pack, "1.0");
            task->setName(InstanceName("Big", "1.0"));
            task->setIconKey("default");
            qint64 runStall = 0;
            const qint64 ms = timeStagedRun(instances, task, &runStall);
            phase.stall = std::max(phase.stall, runStall);
            phase.ours << (removeInstancesBut(instances, kept) ? ms : -1);
            // Every round downloads again: the cached copy is revalidated against a server without ETags.
            QFile::remove(net.dir()->filePath("cache/FTBPacks/Big/1_0/Big.zip"));
        };
        for (int round = 0; round < g_rounds; ++round) {
            phases.round(round, [&](bool busy) {
                PackFigures& phase = figures[busy];
                DownloadBaselines::inTurns(
                    round, {[&] { keeping(phase); }, [&] { timePlain(busy); }, [&] { install(phase); }});
            });
            QVERIFY(figures[0].lastSucceeded() && (!phases.haveBusy() || figures[1].lastSucceeded()));
        }
        for (const bool busy : {false, true}) {
            const PackFigures& phase = figures[busy];
            if (phase.ours.isEmpty())
                continue;
            qInfo().noquote() << phase.summary(QString("%1 entries, %2 MiB, %3, medians of %4 rounds: install")
                                                   .arg(g_entries)
                                                   .arg(g_totalBytes >> 20)
                                                   .arg(DiskPhases::name(busy))
                                                   .arg(g_rounds));
            qInfo().noquote() << QString(
                                     "shares: the faster keeping loop %1; the plain loop download %2 ms + bsdtar "
                                     "%3 ms")
                                     .arg(phase.keeping.fasterShares("download", "bsdtar"))
                                     .arg(medianOf(plainDownloads[busy]))
                                     .arg(medianOf(plainUnpacks[busy]));
        }
        for (const bool busy : {false, true})
            if (!figures[busy].ours.isEmpty()) {
                QVERIFY2(figures[busy].meetsKeepingGoal(),
                         qPrintable("more than 1.1 times the plain download and bsdtar that keep their files, " +
                                    DiskPhases::name(busy)));
                QVERIFY2(figures[busy].stall < 100, "the event loop stalled for 100 ms or more");
            }
    }
};

QUILL_LONG_BENCH_GUILESS_MAIN(LegacyFtbPackBench)
#include "LegacyFtbPackBench.moc"
