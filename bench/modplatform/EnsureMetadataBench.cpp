/*
 * Times a metadata look-up over generated jars against hashing the same jars and writing plain
 * TOML files, with a loopback server answering in place of the Modrinth API. The one test slot
 * builds the jars and a catalogue, serves the catalogue over two routes, then runs two timing
 * lambdas on a quiet and on a busy disk. Both lambdas give milliseconds, or -1 for a round that
 * went wrong, and the test refuses such rounds before it takes medians. The catalogue must be
 * complete before the server starts, and the server must be up before the context gets its base
 * address.
 */
#include <toml++/toml.h>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>

#include "ModrinthFixtures.h"
#include "NetTestFixture.h"
#include "archive/Hashing.h"
#include "filesystem/FileIO.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "net/BenchServerThread.h"
#include "net/NetContext.h"
#include "resources/EnsureMetadataTask.h"
#include "resources/Resource.h"
#include "support/DiskPhases.h"
#include "support/Median.h"
#include "support/StallMeter.h"
#include "support/Turns.h"

namespace {
// Known jars outnumber projects by 300, so projects 0 to 299 own two jars each. This fixes the
// counts a round must give: 1,200 files written and 800 failures, made of 500 unknown jars and 300
// second files of a project. The sums hold only while s_known lies between s_projects and s_files.
constexpr int s_files = 2000;
constexpr int s_known = 1500;
constexpr int s_projects = 1200;

// Filled before the server starts and only read from then on, so the route handlers can share it
// without a lock.
struct Catalogue
{
    // Known digest -> version object; project id -> project object.
    QHash<QString, QJsonObject> versions;
    QHash<QString, QJsonObject> projects;
};
}  // namespace

// The list form end to end over 2,000 jars, 1,500 of them known across 1,200 projects, against the project's
// hasher over the same files in a plain loop plus 1,200 plain toml++ writes, one per project as the look-up writes,
// put on disk by one sync (the look-up keeps its files too), five rounds in turns on a quiet and on a busy disk: at
// most half as much again on the medians, and never holding the event loop for 100 ms.
class EnsureMetadataBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lookupKeepsPaceWithHashingAndWriting()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QDir mods(dir.filePath("mods"));
        QVERIFY(QDir().mkpath(mods.path()));
        QStringList paths;
        // A fixed seed gives the same sizes and contents on every run, which keeps runs
        // comparable.
        QRandomGenerator random(58);
        for (int i = 0; i < s_files; ++i) {
            // Sizes run from 8,192 to 65,535 bytes, as bounded() leaves out its upper limit. The
            // array starts uninitialised because the loop below fills every byte; random contents
            // also keep the digests, which serve as catalogue keys, apart.
            QByteArray bytes(int(8 * 1024 + random.bounded(56 * 1024)), Qt::Uninitialized);
            for (char& c : bytes)
                c = char(random.generate());
            const QString path = mods.filePath(QString("mod-%1.jar").arg(i));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            paths.append(path);
        }

        Catalogue catalogue;
        for (int i = 0; i < s_known; ++i) {
            // The modulo makes the last 300 known jars share a project with an earlier one: jar
            // 1200 becomes version ver1200 of proj0, which jar 0 already has as ver0.
            const QString projectId = QString("proj%1").arg(i % s_projects);
            catalogue.versions.insert(Hashing::hash(paths.at(i), Hashing::Sha512),
                                      ModrinthFixtures::version(QString("ver%1").arg(i), projectId, "2024-01-10"));
            // For a shared project the second insert replaces an equal entry, so the hash ends
            // with 1,200 projects.
            catalogue.projects.insert(projectId, ModrinthFixtures::project(projectId, "slug-" + projectId, projectId));
        }

        // The route handlers raise these while timeOurs resets and reads them, hence atomics
        // instead of plain ints.
        std::atomic<int> versionRequests = 0;
        std::atomic<int> projectRequests = 0;
        BenchServerThread server;
        QString base;
        // The set-up callback assigns base, which is read once start() has returned. The handlers
        // keep references to the locals above, so those are declared before the server and outlive
        // it.
        QVERIFY(server.start([&](LoopbackHttpServer& http) {
            http.route("POST", "/v2/version_files", [&](const LoopbackHttpServer::Request& request) {
                ++versionRequests;
                QJsonObject answer;
                for (const QJsonValue& hash :
                     QJsonDocument::fromJson(request.body).object().value("hashes").toArray()) {
                    // A digest without an entry is left out of the answer instead of being sent as
                    // null; that is how the 500 unknown jars show up as unknown.
                    const auto found = catalogue.versions.constFind(hash.toString());
                    if (found != catalogue.versions.cend())
                        answer.insert(hash.toString(), *found);
                }
                return LoopbackHttpServer::Response::ok(QJsonDocument(answer).toJson(QJsonDocument::Compact));
            });
            http.route("GET", "/v2/projects", [&](const LoopbackHttpServer::Request& request) {
                ++projectRequests;
                // The ids arrive as a JSON array inside one query value, so the percent-encoding
                // has to be undone before the text can be parsed.
                const QString ids = QUrlQuery(request.query).queryItemValue("ids", QUrl::FullyDecoded);
                QJsonArray answer;
                for (const QJsonValue& id : QJsonDocument::fromJson(ids.toUtf8()).array())
                    answer.append(catalogue.projects.value(id.toString()));
                return LoopbackHttpServer::Response::ok(QJsonDocument(answer).toJson(QJsonDocument::Compact));
            });
            base = http.url("/v2").toString();
        }));

        QNetworkAccessManager network;
        // Keeps a proxy set on the machine out of the loopback requests and so out of the timings.
        network.setProxy(QNetworkProxy::NoProxy);
        TestNetContext context;
        // The context is given a bare pointer, so the manager is declared first and destroyed
        // after it.
        context.manager = &network;
        context.apiHosts().setBase(Modrinth::apiServiceName, base);

        // The jars go on disk first: a real mods folder is not freshly written, and neither loop pays for it.
        QVERIFY(FS::syncFileSystemOf(dir.path()));

        // Plain baseline: the hasher in a loop, then the same number of plain toml++ files put on disk by one sync,
        // as the look-up must do; and, for information, the same before its sync.
        const QDir plainIndex(dir.filePath("plain-index"));
        // Gives the time up to the last write and, through synced, the time including the sync.
        // Failures are reported as -1 because QVERIFY, which returns without a value, can't be
        // used in a lambda that returns a number. An early return leaves synced as the caller set
        // it.
        const auto timePlain = [&](qint64& synced) -> qint64 {
            // Removing the last round's files comes before the timer starts, so it isn't counted.
            QDir(plainIndex.path()).removeRecursively();
            QElapsedTimer plainTimer;
            plainTimer.start();
            for (const QString& path : std::as_const(paths))
                if (Hashing::hash(path, Hashing::Sha512).isEmpty())
                    return -1;
            if (!QDir().mkpath(plainIndex.path()))
                return -1;
            // One file per project, as the look-up writes.
            for (int i = 0; i < s_projects; ++i) {
                toml::table table{
                    {"name", "Mod"}, {"filename", QString("mod-%1.jar").arg(i).toStdString()}, {"side", "both"}};
                table.insert("download", toml::table{{"url", "https://cdn.modrinth.invalid/x.jar"},
                                                     {"hash-format", "sha512"},
                                                     {"hash", "aa"}});
                table.insert("update", toml::table{{"modrinth", toml::table{{"mod-id", "p"}, {"version", "v"}}}});
                // The stream is closed at the end of each pass, so its buffer has been handed to
                // the system before the sync below.
                std::ofstream out(plainIndex.filePath(QString("mod-%1.pw.toml").arg(i)).toStdString());
                out << table;
            }
            // Both readings come from the same running timer: if hashing and writing end at 900 ms
            // and the sync takes 200 ms, plain is 900 and synced about 1,100.
            const qint64 plain = plainTimer.elapsed();
            synced = FS::syncFileSystemOf(plainIndex.path()) ? plainTimer.elapsed() : -1;
            return plain;
        };

        // The look-up from a folder without metadata, each round.
        const auto timeOurs = [&](qint64& longestStall) -> qint64 {
            // Metadata left by the previous round would spare the look-up its work, so the folder
            // goes before the clock starts.
            QDir(mods.filePath(".index")).removeRecursively();
            versionRequests = 0;
            projectRequests = 0;
            // The task is given raw pointers; this list holds the shared ones and keeps the
            // resources alive until the round ends.
            QList<Resource::Ptr> owned;
            QList<Resource*> resources;
            for (const QString& path : std::as_const(paths)) {
                auto resource = makeShared<Resource>(QFileInfo(path));
                resource->setStatus(ResourceStatus::NO_METADATA);
                owned.append(resource);
                resources.append(resource.get());
            }
            int ready = 0, failed = 0;
            StallMeter stalls;
            QElapsedTimer oursTimer;
            // Started ahead of the constructor, so building the task counts towards its time.
            oursTimer.start();
            stalls.start();
            EnsureMetadataTask task(
                context, resources, QDir(mods.filePath(".index")),
                ModPlatform::PlatformRegistry::builtIn().find(ModPlatform::ResourceProvider::MODRINTH),
                QThread::idealThreadCount());
            connect(&task, &EnsureMetadataTask::metadataReady, this, [&] { ++ready; });
            connect(&task, &EnsureMetadataTask::metadataFailed, this, [&] { ++failed; });
            QEventLoop loop;
            // Waiting for the hashing alone gives the split in the report: ours minus hashed is
            // the share of look-up and writes.
            connect(task.hashingTask().get(), &Task::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(120000, &loop, &QEventLoop::quit);
            task.hashingTask()->start();
            loop.exec();
            const qint64 hashed = oursTimer.elapsed();
            connect(&task, &Task::finished, &loop, &QEventLoop::quit);
            task.start();
            loop.exec();
            const qint64 ours = oursTimer.elapsed();
            longestStall = stalls.stop();
            qInfo().noquote() << QString(
                                     "hashing %1 ms, look-up and writes %2 ms; %3 version request(s), %4 project "
                                     "request(s); longest event-loop stall %5 ms")
                                     .arg(hashed)
                                     .arg(ours - hashed)
                                     .arg(versionRequests.load())
                                     .arg(projectRequests.load())
                                     .arg(longestStall);
            // One metadata file per project: of two files of one project only one is written.
            const bool right = task.wasSuccessful() && ready == s_projects && failed == s_files - s_projects &&
                               versionRequests.load() == 1 &&
                               projectRequests.load() == (s_projects + EnsureMetadataTask::projectBatchSize - 1) /
                                                             EnsureMetadataTask::projectBatchSize;
            // Exactly one version request is expected for all digests, and the project requests
            // are the batches rounded up. With a batch size of 500, say, (1200 + 499) / 500 gives
            // 3.
            return right ? ours : -1;
        };

        // Five rounds in turns, on a quiet and on a busy disk: the ratio on the medians, the stall on the worst.
        constexpr int rounds = 5;
        QTemporaryDir scratch;
        DiskPhases phases(scratch.path());
        // Indexed by the busy flag: false picks slot 0, the quiet disk, and true slot 1.
        std::array<QList<qint64>, 2> ours, plain, plainSynced;
        std::array<qint64, 2> worstStall{0, 0};
        for (int round = 0; round < rounds; ++round) {
            phases.round(round, [&](bool busy) {
                BenchTurns::inTurns(round, {[&] {
                                                // Starts as a failure, so a baseline that stops
                                                // early is recorded as -1 here too.
                                                qint64 synced = -1;
                                                plain[busy].append(timePlain(synced));
                                                plainSynced[busy].append(synced);
                                            },
                                            [&] {
                                                qint64 stall = 0;
                                                ours[busy].append(timeOurs(stall));
                                                worstStall[busy] = std::max(worstStall[busy], stall);
                                            }});
            });
        }
        QStringList missed;
        for (const bool busy : {false, true}) {
            // A phase that ran no round has nothing to judge, and min_element on an empty list
            // would give an end iterator that must not be dereferenced.
            if (ours[busy].isEmpty())
                continue;
            // Judged on the minimum because a median can hide a failed round: in -1, 900, 910,
            // 920, 930 it is still 910.
            QVERIFY(*std::min_element(ours[busy].begin(), ours[busy].end()) > 0);
            QVERIFY(*std::min_element(plain[busy].begin(), plain[busy].end()) > 0);
            QVERIFY(*std::min_element(plainSynced[busy].begin(), plainSynced[busy].end()) > 0);
            const double oursMs = medianOf(ours[busy]), plainMs = medianOf(plain[busy]),
                         syncedMs = medianOf(plainSynced[busy]);
            // Each arg() fills the lowest place number still left, so the values follow the
            // numbers and not the order of the text: %7 and %8 belong to the unsynced baseline, %9
            // and %10 to the synced one.
            qInfo().noquote() << QString(
                                     "%1 jars, %2 known across %3 projects, %4, medians of %5 rounds: look-up %6 ms, "
                                     "plain hashing and synced toml++ writes %9 ms (%10x), the same before the sync "
                                     "%7 ms (%8x); longest event-loop stall %11 ms")
                                     .arg(s_files)
                                     .arg(s_known)
                                     .arg(s_projects)
                                     .arg(DiskPhases::name(busy))
                                     .arg(rounds)
                                     .arg(oursMs)
                                     .arg(plainMs)
                                     .arg(oursMs / std::max(plainMs, 1.0), 0, 'f', 2)
                                     .arg(syncedMs)
                                     .arg(oursMs / std::max(syncedMs, 1.0), 0, 'f', 2)
                                     .arg(worstStall[busy]);
            // The synced baseline sets the limit: at 1,000 ms the look-up may take 1,500 ms. A
            // stall of 99 ms passes and one of 100 ms misses.
            if (oursMs > syncedMs * 1.5 || worstStall[busy] >= 100)
                missed << DiskPhases::name(busy);
        }
        // Both phases are told before either is judged.
        QVERIFY2(missed.isEmpty(), qPrintable("goal missed on the " + missed.join(", ")));
    }
};

QTEST_GUILESS_MAIN(EnsureMetadataBench)
#include "EnsureMetadataBench.moc"
