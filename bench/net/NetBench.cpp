#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <functional>

#include "BenchServerThread.h"
#include "DownloadBaselines.h"
#include "LoopbackHttpServer.h"
#include "net/ChecksumValidator.h"
#include "net/Download.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "net/NetJob.h"
#include "support/DiskPhases.h"
#include "support/LauncherStart.h"
#include "support/LoadAverage.h"
#include "support/LongBenchMain.h"

using namespace DownloadBaselines;

namespace {
// The huge download's rounds, each on a quiet and on a busy disk.
constexpr int s_hugeRounds = 5;

// One disk's figures of a checked download: the job's runs, the plain loop's that keeps nothing, the keeping loops.
struct CheckedFigures
{
    QList<qint64> ours, plain;
    KeepingLoops keeping;
};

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

// The cache that cached downloads record themselves in.
class BenchContext final : public Net::Context
{
public:
    explicit BenchContext(HttpMetaCache* cache) : m_cache(cache) {}
    HttpMetaCache* metacache() const override { return m_cache; }

private:
    HttpMetaCache* m_cache;
};

bool finishes(Task* task, int timeoutMs)
{
    QSignalSpy finished(task, &Task::finished);
    task->start();
    return !finished.isEmpty() || finished.wait(timeoutMs);
}
}  // namespace

// Downloads must stream: memory stays flat for a huge file, and many small files keep pace with plain Qt.
class NetBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { startAsTheLauncherDoes(); }

    void hugeDownloadKeepsMemoryFlat()
    {
        LoopbackHttpServer server;
        QVERIFY(server.start());
        server.route("GET", "/huge", LoopbackHttpServer::Response::generated(1LL << 30));
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        const Net::Context context;
        // On a busy disk the writes back up behind the stream: the goal holds for the peak over every round of
        // both disks.
        QTemporaryDir scratch;
        DiskPhases phases(scratch.path());
        const qint64 before = peakResidentKiB();
        qint64 growthMiB = 0;
        bool everyDownloadEnded = true;
        for (int round = 0; round < s_hugeRounds; ++round) {
            phases.round(round, [&](bool busy) {
                QTemporaryDir dir;
                auto download = Net::Download::makeFile(server.url("/huge"), dir.filePath("huge.bin"));
                download->setContext(context);
                download->setNetwork(&network);
                QElapsedTimer timer;
                timer.start();
                const bool ended = finishes(download.get(), 600000) && download->wasSuccessful();
                everyDownloadEnded = everyDownloadEnded && ended;
                growthMiB = (peakResidentKiB() - before) / 1024;
                qInfo().noquote() << QString("1 GiB, %1: %2 ms; peak memory grown by %3 MiB so far")
                                         .arg(DiskPhases::name(busy))
                                         .arg(timer.elapsed())
                                         .arg(growthMiB);
            });
        }
        QVERIFY(everyDownloadEnded);
        QVERIFY(growthMiB <= 64);
    }

    // 2,000 cached files of 2-20 KiB, six at a time, against the plain Qt loop that keeps its files, the one that
    // does not and curl, in rounds that take turns on a quiet and on a busy disk. The cache keeps its files once its
    // index vouches for them, so the job is timed to its end and to that save; kept, it may cost at most 1.1 times the
    // keeping loop.
    void manySmallFilesKeepPaceWithPlainQt()
    {
        constexpr int files = 2000;
        constexpr int parallel = 6;
        constexpr int rounds = 9;
        BenchServerThread server;
        QList<QUrl> urls;
        QVERIFY(server.start([&](LoopbackHttpServer& http) {
            for (int i = 0; i < files; ++i) {
                const QString path = QString("/f/%1").arg(i);
                const int size = 2048 + (i * 7919) % (18 * 1024);
                http.route("GET", path, LoopbackHttpServer::Response::ok(QByteArray(size, char('a' + i % 26))));
                urls.append(http.url(path));
            }
        }));
        const QString curl = QStandardPaths::findExecutable("curl");

        QTemporaryDir scratch;
        DiskPhases phases(scratch.path());
        struct Figures
        {
            QList<qint64> ended, kept, plain, theirs;
            KeepingLoops keeping;
        };
        std::array<Figures, 2> figures;
        for (int round = 0; round < rounds; ++round) {
            phases.round(round, [&](bool busy) {
                Figures& phase = figures[busy];
                inTurns(round, {[&] {
                                    const CachedTimes times = timeNetJob(urls, parallel);
                                    phase.ended.append(times.ended);
                                    phase.kept.append(times.kept);
                                },
                                [&] { phase.plain.append(timePlainQt(urls, parallel)); },
                                [&] { phase.keeping.measure(urls, parallel); }});
                if (!curl.isEmpty() && !busy)
                    phase.theirs.append(timeCurl(curl, urls, parallel));
            });
            for (const Figures& phase : figures)
                QVERIFY(phase.ended.isEmpty() ||
                        (phase.ended.last() > 0 && phase.kept.last() > 0 && phase.plain.last() > 0 &&
                         phase.keeping.lastSucceeded() && (phase.theirs.isEmpty() || phase.theirs.last() > 0)));
        }
        for (const bool busy : {false, true}) {
            const Figures& phase = figures[busy];
            if (phase.kept.isEmpty())
                continue;
            const double job = median(phase.kept), qt = median(phase.plain);
            qInfo().noquote() << QString("%1 files, %2, medians of %3 rounds: the job ends after %4 ms")
                                     .arg(files)
                                     .arg(DiskPhases::name(busy))
                                     .arg(rounds)
                                     .arg(median(phase.ended));
            qInfo().noquote() << againstKeepingLoop("kept (the cache's index saved)", job, phase.keeping, qt);
            if (!phase.theirs.isEmpty())
                qInfo().noquote() << QString("curl %1 ms: kept %2x curl, plain Qt %3x curl")
                                         .arg(median(phase.theirs))
                                         .arg(job / median(phase.theirs), 0, 'f', 2)
                                         .arg(qt / median(phase.theirs), 0, 'f', 2);
        }
        qInfo().noquote() << "load:" << loadAverage();
        for (const bool busy : {false, true})
            if (!figures[busy].kept.isEmpty())
                QVERIFY2(meetsKeepingGoal(median(figures[busy].kept), figures[busy].keeping),
                         qPrintable(DiskPhases::name(busy)));
    }

    // 300 files of 64 KiB to 1 MiB into their places, each checked against its SHA-512 and on disk before the
    // job ends, six at a time, against the plain Qt loop that keeps its files and the one that does not, in
    // rounds that take turns on a quiet and on a busy disk: at most 1.1 times the keeping loop on each.
    void largeCheckedFilesKeepPaceWithPlainQt()
    {
        constexpr int files = 300;
        constexpr int parallel = 6;
        constexpr int rounds = 7;
        QRandomGenerator random(300);
        BenchServerThread server;
        ServedFiles served;
        QVERIFY(server.start([&](LoopbackHttpServer& http) {
            served = serveRandomFiles(http, "/big", files, QCryptographicHash::Sha512, random,
                                      [&] { return int(64 * 1024 + random.bounded(960 * 1024)); });
        }));
        const QList<QUrl>& urls = served.urls;
        const QStringList& digests = served.digests;
        const qint64 totalBytes = served.bytes;

        QTemporaryDir scratch;
        DiskPhases phases(scratch.path());
        std::array<CheckedFigures, 2> figures;
        QList<qint64> diskFloors;
        for (int round = 0; round < rounds; ++round) {
            phases.round(round, [&](bool busy) {
                CheckedFigures& phase = figures[busy];
                inTurns(round, {[&] { phase.ours.append(timeCheckedFiles(urls, digests, parallel)); },
                                [&] { phase.plain.append(timePlainQt(urls, parallel)); },
                                [&] { phase.keeping.measure(urls, parallel); }});
                if (!busy)
                    diskFloors.append(diskFloorMs(totalBytes));
            });
            for (const CheckedFigures& phase : figures)
                QVERIFY(phase.ours.isEmpty() ||
                        (phase.ours.last() > 0 && phase.plain.last() > 0 && phase.keeping.lastSucceeded()));
            QVERIFY(diskFloors.last() > 0);
        }
        // The files must be on disk when the job ends: the disk's own time for their bytes is a floor no overlap
        // can go below.
        const double floor = median(diskFloors);
        for (const bool busy : {false, true}) {
            const CheckedFigures& phase = figures[busy];
            if (phase.ours.isEmpty())
                continue;
            const double job = median(phase.ours), qt = median(phase.plain);
            if (!busy)
                qInfo().noquote() << QString(
                                         "disk floor for the %1 MiB: %2 ms, one synced write of it in each round "
                                         "(NetJob %3x the floor, %4x max(plain Qt, floor))")
                                         .arg(totalBytes >> 20)
                                         .arg(floor)
                                         .arg(job / floor, 0, 'f', 2)
                                         .arg(job / std::max(qt, floor), 0, 'f', 2);
            qInfo().noquote() << againstKeepingLoop(QString("%1 checked files, %2, medians of %3 rounds: NetJob")
                                                        .arg(files)
                                                        .arg(DiskPhases::name(busy))
                                                        .arg(rounds),
                                                    job, phase.keeping, qt);
        }
        qInfo().noquote() << "load:" << loadAverage();
        for (const bool busy : {false, true})
            if (!figures[busy].ours.isEmpty())
                QVERIFY2(meetsKeepingGoal(median(figures[busy].ours), figures[busy].keeping),
                         qPrintable(DiskPhases::name(busy)));
    }

    // 200 files of 100 KiB, each checked against its SHA-1 and on disk before the job ends, one at a time, against
    // the plain sequential loops that keep their files and the one that does not, in interleaved rounds on a quiet
    // and on a busy disk: the job's share of a pack install that fetches its files one after another, which may
    // cost at most 1.1 times the faster keeping loop, and on the quiet disk 1.3 times the one that keeps nothing.
    void oneAtATimeKeepsPaceWithPlainSequential()
    {
        constexpr int files = 200;
        constexpr int rounds = 7;
        QRandomGenerator random(70);
        BenchServerThread server;
        ServedFiles served;
        QVERIFY(server.start([&](LoopbackHttpServer& http) {
            served =
                serveRandomFiles(http, "/mods", files, QCryptographicHash::Sha1, random, [] { return 100 * 1024; });
        }));
        const QList<QUrl>& urls = served.urls;
        const QStringList& digests = served.digests;

        QTemporaryDir scratch;
        DiskPhases phases(scratch.path());
        std::array<CheckedFigures, 2> figures;
        for (int round = 0; round < rounds; ++round) {
            phases.round(round, [&](bool busy) {
                CheckedFigures& phase = figures[busy];
                inTurns(round,
                        {[&] { phase.ours.append(timeCheckedFiles(urls, digests, 1, QCryptographicHash::Sha1)); },
                         [&] { phase.plain.append(timePlainQt(urls, 1)); }, [&] { phase.keeping.measure(urls, 1); }});
            });
            for (const CheckedFigures& phase : figures)
                QVERIFY(phase.ours.isEmpty() ||
                        (phase.ours.last() > 0 && phase.plain.last() > 0 && phase.keeping.lastSucceeded()));
        }
        for (const bool busy : {false, true}) {
            const CheckedFigures& phase = figures[busy];
            if (phase.ours.isEmpty())
                continue;
            qInfo().noquote() << againstKeepingLoop(QString("%1 checked files one at a time, %2, medians of %3 "
                                                            "rounds: NetJob")
                                                        .arg(files)
                                                        .arg(DiskPhases::name(busy))
                                                        .arg(rounds),
                                                    median(phase.ours), phase.keeping, median(phase.plain));
        }
        for (const bool busy : {false, true}) {
            const CheckedFigures& phase = figures[busy];
            if (phase.ours.isEmpty())
                continue;
            QVERIFY2(meetsKeepingGoal(median(phase.ours), phase.keeping), qPrintable(DiskPhases::name(busy)));
            // On the quiet disk it also keeps up with the loop that keeps nothing. Beside the busy writer every
            // sync waits for the writer's data as well, so only a loop that keeps its files measures it there.
            if (!busy)
                QVERIFY2(median(phase.ours) <= median(phase.plain) * 1.3, qPrintable(DiskPhases::name(busy)));
        }
    }

private:
    struct ServedFiles
    {
        QList<QUrl> urls;
        // Hexadecimal, in the order of the addresses.
        QStringList digests;
        qint64 bytes = 0;
    };
    // `count` files of random bytes served below `folder`, each as long as `size()` says.
    static ServedFiles serveRandomFiles(LoopbackHttpServer& http,
                                        const QString& folder,
                                        int count,
                                        QCryptographicHash::Algorithm algorithm,
                                        QRandomGenerator& random,
                                        const std::function<int()>& size)
    {
        ServedFiles served;
        for (int i = 0; i < count; ++i) {
            QByteArray bytes(size(), Qt::Uninitialized);
            served.bytes += bytes.size();
            for (char& c : bytes)
                c = char(random.generate());
            served.digests.append(QCryptographicHash::hash(bytes, algorithm).toHex());
            const QString path = QString("%1/%2.jar").arg(folder).arg(i);
            http.route("GET", path, LoopbackHttpServer::Response::ok(bytes));
            served.urls.append(http.url(path));
        }
        return served;
    }

    // When the job ended and when the cache's index vouched for its files, in ms; -1 each when either failed.
    struct CachedTimes
    {
        qint64 ended = -1;
        qint64 kept = -1;
    };
    static CachedTimes timeNetJob(const QList<QUrl>& urls, int parallel)
    {
        QTemporaryDir dir;
        HttpMetaCache cache(dir.filePath("index.json"));
        cache.addBase("bench", dir.filePath("cache"));
        BenchContext context(&cache);
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);

        QElapsedTimer timer;
        timer.start();
        auto job = makeShared<NetJob>("small files", context, &network, parallel);
        for (int i = 0; i < urls.size(); ++i)
            job->addNetAction(Net::Download::makeCached(urls[i], cache.resolveEntry("bench", QString::number(i))));
        if (!finishes(job.get(), 600000) || !job->wasSuccessful())
            return {};
        CachedTimes times;
        times.ended = timer.elapsed();
        // The save syncs the cache's folder before the index names its files.
        QSignalSpy saved(&cache, &HttpMetaCache::indexSaved);
        cache.SaveNow();
        if ((saved.isEmpty() && !saved.wait(600000)) || !saved.first().first().toBool())
            return {};
        times.kept = timer.elapsed();
        return times;
    }

    // Files on disk under their names when the job ends; the time in ms, or -1 when one failed.
    static qint64 timeCheckedFiles(const QList<QUrl>& urls,
                                   const QStringList& digests,
                                   int parallel,
                                   QCryptographicHash::Algorithm algorithm = QCryptographicHash::Sha512)
    {
        QTemporaryDir dir;
        BenchContext context(nullptr);
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);

        QElapsedTimer timer;
        timer.start();
        auto job = makeShared<NetJob>("checked files", context, &network, parallel);
        for (int i = 0; i < urls.size(); ++i) {
            auto download = Net::Download::makeFile(urls[i], dir.filePath(QString("mods/%1.jar").arg(i)));
            download->addValidator(new Net::ChecksumValidator(algorithm, digests[i]));
            job->addNetAction(download);
        }
        if (!finishes(job.get(), 600000) || !job->wasSuccessful())
            return -1;
        return timer.elapsed();
    }
};

QUILL_LONG_BENCH_GUILESS_MAIN(NetBench)
#include "NetBench.moc"
