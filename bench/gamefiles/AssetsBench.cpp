#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <future>

#include "../net/BenchServerThread.h"
#include "../net/DownloadBaselines.h"
#include "NetTestFixture.h"
#include "gamefiles/AssetObjectCheck.h"
#include "support/LauncherStart.h"
#include "support/LoadAverage.h"
#include "support/SyncingWriter.h"

using namespace DownloadBaselines;

namespace {
// Asset paths are relative to the current folder, which is the data folder in the launcher.
class CurrentFolder
{
public:
    explicit CurrentFolder(const QString& folder) : m_previous(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~CurrentFolder() { QDir::setCurrent(m_previous); }
    Q_DISABLE_COPY_MOVE(CurrentFolder)

private:
    QString m_previous;
};
}  // namespace

// The objects of a large asset index into an empty assets folder, on a quiet disk and while another program
// keeps the disk busy, beside the plain Qt loops over the same files with six at once that keep their files and
// that do not. Targets: on either disk, within 1.1 times the loop that keeps its files under the same conditions;
// finding every object present under 100 ms. The busy download against the quiet one and the unsynced loop is
// printed for information.
class AssetsBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { startAsTheLauncherDoes(); }

    void objectsKeepPaceAndPresentObjectsCostLittle()
    {
        constexpr int objects = 4000;
        constexpr int parallel = 6;
        // On the busy disk each run ends on one of two levels, by whether its last sync meets the other writer's
        // own; the loop that keeps its files spreads as widely. A median of a few runs flips between the levels,
        // so the figure takes as many rounds as it needs to hold from one run of the bench to the next.
        constexpr int rounds = 15;
        BenchServerThread server;
        QList<QUrl> urls;
        QJsonObject listed;
        QString objectBase;
        QVERIFY(server.start([&](LoopbackHttpServer& http) {
            for (int i = 0; i < objects; ++i) {
                const int size = 2048 + (i * 7919) % (18 * 1024);
                const QByteArray bytes = QByteArray::number(i).leftJustified(size, char('a' + i % 26));
                const QString hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
                const QString path = "/objects/" + hash.left(2) + '/' + hash;
                http.route("GET", path, LoopbackHttpServer::Response::ok(bytes));
                urls.append(http.url(path));
                listed.insert(QString("bench/%1.ogg").arg(i), QJsonObject{{"hash", hash}, {"size", size}});
            }
            objectBase = http.url("/objects/").toString();
        }));
        const QByteArray index = QJsonDocument(QJsonObject{{"objects", listed}}).toJson(QJsonDocument::Compact);
        const QString curl = QStandardPaths::findExecutable("curl");
        const bool haveDd = !QStandardPaths::findExecutable("dd").isEmpty();
        QTemporaryDir scratch;
        BackgroundWriter writer(scratch.filePath("busy.bin"));

        QList<qint64> quiet, busy, plainQuiet, plainBusy, theirs, check;
        KeepingLoops keepingQuiet, keepingBusy;
        QList<double> busyOverQuiet, busyOverPlain;
        for (int round = 0; round < rounds; ++round) {
            QTemporaryDir data;
            CurrentFolder current(data.path());
            // A fresh, cold assets folder for each measured download.
            const auto freshAssets = [&](const QString& name) {
                QDir(data.filePath(name)).removeRecursively();
                QDir().mkpath(data.filePath(name + "/assets/indexes"));
                QDir::setCurrent(data.filePath(name));
                QFile file("assets/indexes/bench.json");
                return file.open(QIODevice::WriteOnly) && file.write(index) == index.size();
            };
            // The quiet and the busy runs each go first in every other round.
            for (int turn = 0; turn < 2; ++turn) {
                const bool busyTurn = (turn + round) % 2 == 1;
                if (busyTurn && !haveDd)
                    continue;
                QVERIFY(freshAssets(busyTurn ? "busy" : "quiet"));
                if (busyTurn) {
                    writer.start();
                    QTest::qWait(300);
                    inTurns(round, {[&] { busy.append(timeObjects(objectBase, parallel, true)); },
                                    [&] { plainBusy.append(timePlainQt(urls, parallel)); },
                                    [&] { keepingBusy.measure(urls, parallel); }});
                    writer.stop();
                    QVERIFY(busy.last() > 0 && plainBusy.last() > 0 && keepingBusy.lastSucceeded());
                } else {
                    inTurns(round, {[&] {
                                        quiet.append(timeObjects(objectBase, parallel, true));
                                        check.append(timeObjects(objectBase, parallel, false));
                                    },
                                    [&] { plainQuiet.append(timePlainQt(urls, parallel)); },
                                    [&] { keepingQuiet.measure(urls, parallel); }});
                    if (!curl.isEmpty())
                        theirs.append(timeCurl(curl, urls, parallel));
                    QVERIFY(quiet.last() > 0 && check.last() >= 0 && plainQuiet.last() > 0 &&
                            keepingQuiet.lastSucceeded() && (theirs.isEmpty() || theirs.last() > 0));
                }
            }
            if (haveDd) {
                busyOverQuiet.append(double(busy.last()) / double(quiet.last()));
                busyOverPlain.append(double(busy.last()) / double(plainBusy.last()));
            }
        }
        const double cold = median(quiet), qt = median(plainQuiet);
        // Finding everything present is judged on its worst round.
        const double present = double(*std::max_element(check.begin(), check.end()));
        qInfo().noquote() << againstKeepingLoop(
            QString("%1 objects, medians of %2 rounds, quiet disk: assets").arg(objects).arg(rounds), cold,
            keepingQuiet, qt);
        qInfo().noquote() << QString("nothing to do %1 ms at worst (median %2 ms); load: %3")
                                 .arg(present)
                                 .arg(median(check))
                                 .arg(loadAverage());
        if (!theirs.isEmpty())
            qInfo().noquote() << QString("curl --parallel %1 ms: assets %2x curl")
                                     .arg(median(theirs))
                                     .arg(cold / median(theirs), 0, 'f', 2);
        // Every figure is printed before any target is checked.
        const auto checkQuiet = [&] {
            QVERIFY2(meetsKeepingGoal(cold, keepingQuiet),
                     "more than 1.1 times the plain loop that keeps its files on the quiet disk");
            QVERIFY2(present < 100, "finding every object present takes 100 ms or more");
        };
        if (!haveDd) {
            checkQuiet();
            QSKIP("no dd for the background writer");
        }
        const auto spread = [](QList<double> ratios) {
            std::sort(ratios.begin(), ratios.end());
            return QString("%1x-%2x").arg(ratios.first(), 0, 'f', 2).arg(ratios.last(), 0, 'f', 2);
        };
        const double loaded = median(busy), qtLoaded = median(plainBusy);
        qInfo().noquote() << QString(
                                 "busy disk (dd conv=fsync loop): assets %1 ms (%2x quiet, rounds %3), plain Qt %4 "
                                 "ms (assets %5x, rounds %6)")
                                 .arg(loaded)
                                 .arg(loaded / cold, 0, 'f', 2)
                                 .arg(spread(busyOverQuiet))
                                 .arg(qtLoaded)
                                 .arg(loaded / qtLoaded, 0, 'f', 2)
                                 .arg(spread(busyOverPlain));
        qInfo().noquote() << againstKeepingLoop("busy disk: assets", loaded, keepingBusy, qtLoaded);
        checkQuiet();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(meetsKeepingGoal(loaded, keepingBusy),
                 "more than 1.1 times the plain loop that keeps its files on the busy disk");
    }

private:
    // As the asset step does it: the index read and its objects looked at on the pool, then the job of the
    // missing objects run. The time in ms, or -1 when it failed (or, when nothing should be missing, when a job
    // was made).
    static qint64 timeObjects(const QString& objectBase, int parallel, bool expectJob)
    {
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        TestNetContext context;
        context.concurrentDownloads = parallel;
        context.manager = &network;

        QElapsedTimer timer;
        timer.start();
        const AssetObjectCheck check = std::async(std::launch::async, [] {
                                           return AssetObjectCheck::of("bench", "assets/indexes/bench.json");
                                       }).get();
        if (!check.indexRead)
            return -1;
        const NetJob::Ptr job = check.missing.getDownloadJob(objectBase, context, AssetsIndex::Presence::KnownMissing);
        if (!expectJob)
            return job ? -1 : timer.elapsed();
        if (!job || !runToEnd(job.get(), 600000) || !job->wasSuccessful())
            return -1;
        return timer.elapsed();
    }
};

QTEST_GUILESS_MAIN(AssetsBench)
#include "AssetsBench.moc"
