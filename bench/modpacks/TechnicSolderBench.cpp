#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "ArchiveFixture.h"
#include "GameCreationFixture.h"
#include "NetTestFixture.h"
#include "meta/MetaContext.h"
#include "modpacks/BenchProbes.h"
#include "modpacks/technic/SolderPackInstallTask.h"
#include "net/BenchServerThread.h"
#include "net/DownloadBaselines.h"
#include "support/DiskPhases.h"
#include "support/LauncherStart.h"
#include "support/LoadAverage.h"
#include "support/LongBenchMain.h"

// A Solder build of 40 archives, 150 MiB in all, installed from a loopback server in its own thread, against
// the plain loop of the same work that keeps its files: the archives downloaded six at a time by Qt's network
// manager and synced alongside, then extracted one after another by `bsdtar -x` and synced, in rounds that take
// turns, on a quiet and on a busy disk. The install is staged and committed into an instance list as the
// new-instance dialog does it and timed to the commit's end. Targets on each disk: at most 1.1 times that, and no
// event-loop stall of 100 ms or more from the start of the extraction to the end of the commit.
namespace {
constexpr int g_archives = 40;
constexpr qint64 g_totalBytes = 150LL * 1024 * 1024;
constexpr int g_filesPerArchive = 4;
constexpr int g_rounds = 5;

QByteArray randomBytes(QRandomGenerator& generator, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}
}  // namespace

class TechnicSolderBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        startAsTheLauncherDoes();
        hideDebugOutput();
    }

    void solderBuildAgainstDownloadAndBsdtar()
    {
        if (QStandardPaths::findExecutable("bsdtar").isEmpty())
            QSKIP("needs bsdtar (libarchive-tools)");
        QTemporaryDir dir;
        QRandomGenerator generator(5);
        QList<QByteArray> archives;
        const qint64 fileSize = g_totalBytes / g_archives / g_filesPerArchive;
        for (int i = 0; i < g_archives; ++i) {
            QList<ArchiveFixture::Entry> entries;
            if (i == 0)
                entries << ArchiveFixture::file("bin/version.json", "{\"inheritsFrom\":\"1.12.2\"}");
            for (int f = 0; f < g_filesPerArchive; ++f)
                entries << ArchiveFixture::file(QString("mods/m%1/f%2.bin").arg(i).arg(f),
                                                randomBytes(generator, fileSize));
            const QString path = dir.filePath(QString("a%1.zip").arg(i));
            QVERIFY(ArchiveFixture::write(path, entries));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            archives << file.readAll();
        }

        BenchServerThread serverThread;
        quint16 port = 0;
        QVERIFY(serverThread.start([&](LoopbackHttpServer& server) {
            port = server.port();
            QJsonArray mods;
            for (int i = 0; i < g_archives; ++i) {
                const QString path = QString("/files/%1.zip").arg(i);
                server.route("GET", path, LoopbackHttpServer::Response::ok(archives.at(i)));
                mods.append(QJsonObject{
                    {"name", QString("m%1").arg(i)},
                    {"md5", QString(QCryptographicHash::hash(archives.at(i), QCryptographicHash::Md5).toHex())},
                    {"url", server.url(path).toString()}});
            }
            server.route("GET", "/api/modpack/pack/1",
                         LoopbackHttpServer::Response::ok(
                             QJsonDocument(QJsonObject{{"minecraft", "1.12.2"}, {"mods", mods}}).toJson()));
        }));
        const auto url = [port](const QString& path) {
            return QUrl(QString("http://127.0.0.1:%1%2").arg(port).arg(path));
        };

        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        TestNetContext net;
        net.manager = &network;
        Meta::Context metadata(net);

        QList<QUrl> urls;
        QStringList archivePaths;
        for (int i = 0; i < g_archives; ++i) {
            urls << url(QString("/files/%1.zip").arg(i));
            archivePaths << dir.filePath(QString("a%1.zip").arg(i));
        }
        // The plain loops: a parallel download, then bsdtar archive by archive into one folder; the keeping ones
        // put the archives on disk as they come and what bsdtar wrote at its end, each in its own way.
        QTemporaryDir scratch;
        DiskPhases phases(scratch.path());
        std::array<PackFigures, 2> figures;
        std::array<QList<qint64>, 2> plainDownloads, plainUnpacks;
        const auto unpack = [&](std::optional<KeepBy> keep) {
            const QString out = dir.filePath("plain-out");
            const qint64 unpacked = timeBsdtarEach(archivePaths, out, keep);
            QDir(out).removeRecursively();
            return unpacked;
        };
        const auto timePlain = [&](bool busy) {
            const qint64 downloaded = DownloadBaselines::timePlainQt(urls, 6);
            const qint64 unpacked = unpack(std::nullopt);
            plainDownloads[busy] << downloaded;
            plainUnpacks[busy] << unpacked;
            figures[busy].plain << (downloaded < 0 || unpacked < 0 ? -1 : downloaded + unpacked);
        };
        // The list the installs are committed into, as the new-instance dialog commits them.
        GameCreationFixture launcher;
        QVERIFY(launcher.isValid());
        InstanceList& instances = *launcher.instances();
        const QStringList kept = instanceIds(instances);
        const auto install = [&](PackFigures& phase) {
            auto* task = new Technic::SolderPackInstallTask(net, metadata, url("/api"), "pack", "1", QString());
            task->setName(InstanceName("Pack", "1"));
            task->setIconKey("default");
            // Stalls are measured from the end of the downloads: the network layer's own pauses are not this task's.
            std::unique_ptr<PackStallProbe> probe;
            connect(task, &Task::status, this, [&probe](const QString& status) {
                if (status == "Extracting modpack" && !probe)
                    probe = std::make_unique<PackStallProbe>();
            });
            qint64 wholeStall = 0;
            const qint64 ms = timeStagedRun(instances, task, &wholeStall);
            // The instance's removal after the clock is not the install's.
            const bool probed = probe != nullptr;
            if (probed)
                phase.stall = std::max(phase.stall, probe->longestMs());
            probe.reset();
            const bool removed = removeInstancesBut(instances, kept);
            phase.ours << (ms >= 0 && probed && removed ? ms : -1);
        };
        for (int round = 0; round < g_rounds; ++round) {
            phases.round(round, [&](bool busy) {
                PackFigures& phase = figures[busy];
                DownloadBaselines::inTurns(
                    round, {[&] { install(phase); }, [&] { timePlain(busy); },
                            [&] { phase.keeping.measure(urls, 6, [&](KeepBy keep) { return unpack(keep); }); }});
            });
            QVERIFY(figures[0].lastSucceeded() && (!phases.haveBusy() || figures[1].lastSucceeded()));
        }
        for (const bool busy : {false, true}) {
            const PackFigures& phase = figures[busy];
            if (phase.ours.isEmpty())
                continue;
            qInfo().noquote() << phase.summary(QString("%1 archives, %2 MiB, %3, medians of %4 rounds: Solder install")
                                                   .arg(g_archives)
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
        qInfo().noquote() << "load:" << loadAverage();
        for (const bool busy : {false, true})
            if (!figures[busy].ours.isEmpty()) {
                QVERIFY2(figures[busy].meetsKeepingGoal(),
                         qPrintable("more than 1.1 times the plain download and bsdtar that keep their files, " +
                                    DiskPhases::name(busy)));
                QVERIFY2(figures[busy].stall < 100, "the event loop stalled for 100 ms or more");
            }
    }
};

QUILL_LONG_BENCH_GUILESS_MAIN(TechnicSolderBench)
#include "TechnicSolderBench.moc"
