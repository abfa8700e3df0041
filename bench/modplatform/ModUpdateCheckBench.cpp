/*
 * Times a Modrinth and a CurseForge update check, run together, against the same requests sent
 * straight through Qt. The test slot registers fixed answers on a loopback server and, alongside,
 * lists the requests for the plain run. It then builds mods whose stored metadata is older than
 * those answers for 100 mods per platform. Every round runs the checks first and timePlain second
 * over one shared network manager, and the medians are compared at the end. Answers, metadata and
 * request list must agree with each other, or the two sides no longer do the same work.
 */
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "CurseForgeFixtures.h"
#include "ModrinthFixtures.h"
#include "NetTestFixture.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/flame/FlameHostRules.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "net/BenchServerThread.h"
#include "net/NetContext.h"
#include "resources/FlameCheckUpdate.h"
#include "resources/Mod.h"
#include "resources/ModrinthCheckUpdate.h"
#include "resources/ResourceFolderModel.h"
#include "resources/UpdateChecksTask.h"
#include "support/Median.h"
#include "support/StallMeter.h"

namespace {
// The first s_withUpdate mods of each platform get an update, the rest an answer matching what
// they have. s_parallel feeds both timePlain and the context, so neither side gets more requests
// in flight than the other.
constexpr int s_perPlatform = 500;
constexpr int s_withUpdate = 100;
constexpr int s_parallel = 6;

// A made-up SHA-512 text: the number in hex, padded with zeros to 128 digits. digestOf(255) is 126
// zeros followed by ff, so different numbers give different digests.
QString digestOf(int i)
{
    return QString::number(i, 16).rightJustified(128, '0');
}

// One entry of the plain run. The body is sent only when the method is POST; any other method goes
// out as a GET.
struct Request
{
    QByteArray method;
    QUrl url;
    QByteArray body;
};

// The same requests through Qt's own network manager, `s_parallel` at a time.
qint64 timePlain(QNetworkAccessManager* network, const QList<Request>& requests)
{
    QEventLoop loop;
    int next = 0, running = 0, finished = 0;
    // A std::function so that the finished handler can start the next request through it. It takes
    // the next entry unchecked, so callers must first see that next is below requests.size().
    std::function<void()> startOne = [&] {
        const Request& request = requests.at(next++);
        ++running;
        QNetworkRequest wire(request.url);
        wire.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply = request.method == "POST" ? network->post(wire, request.body) : network->get(wire);
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
            // The result is dropped on purpose: parsing is work the checks have to do as well, so
            // its cost belongs in the baseline.
            QJsonDocument::fromJson(reply->readAll());
            reply->deleteLater();
            --running;
            ++finished;
            // Queued to the loop: calls still waiting when the last request has ended go with it, instead of
            // running in a later round on this function's dead locals.
            QMetaObject::invokeMethod(
                &loop,
                [&] {
                    // Each ended request starts at most one new one, which keeps the number in
                    // flight at s_parallel until the list runs out. After that, only a call that
                    // finds nothing running ends the loop.
                    if (next < requests.size())
                        startOne();
                    else if (running == 0)
                        loop.quit();
                },
                Qt::QueuedConnection);
        });
    };
    QElapsedTimer timer;
    timer.start();
    // Fills the free places; from here on the finished handlers keep them filled.
    while (running < s_parallel && next < requests.size())
        startOne();
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return finished == requests.size() ? timer.elapsed() : -1;
}
}  // namespace

// 500 mods with Modrinth and 500 with CurseForge metadata, 100 of each with an update, checked against the
// fakes, versus the same requests made by plain Qt at the same concurrency: at most 1.3 times as long, and
// never holding the event loop for 100 ms.
class ModUpdateCheckBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void updateChecksKeepPaceWithPlainQt()
    {
        QJsonObject modrinthAnswer;
        for (int i = 0; i < s_perPlatform; ++i) {
            QJsonObject file = ModrinthFixtures::file(QString("m%1.jar").arg(i), true);
            // The answer is keyed by the installed digest, and the file inside tells whether it is
            // newer. Mod 5 gets digest 100005 and so an update; mod 200 gets its own digest back.
            // The offset of 100000 keeps new digests clear of the installed ones, 0 to 499.
            file.insert("hashes", QJsonObject{{"sha512", i < s_withUpdate ? digestOf(100000 + i) : digestOf(i)}});
            modrinthAnswer.insert(digestOf(i), ModrinthFixtures::version(QString("v%1").arg(i), QString("p%1").arg(i),
                                                                         "2024-02-01", {file}));
        }
        const QByteArray modrinthBody = QJsonDocument(modrinthAnswer).toJson(QJsonDocument::Compact);

        BenchServerThread server;
        QString modrinthBase, flameBase;
        // Comes to 601 entries: one POST for all Modrinth mods, 500 file lists and 100 changelogs.
        QList<Request> plainRequests;
        QVERIFY(server.start([&](LoopbackHttpServer& http) {
            http.route("POST", "/v2/version_files/update", LoopbackHttpServer::Response::ok(modrinthBody));
            for (int i = 0; i < s_perPlatform; ++i) {
                const int project = 1000 + i;
                // The mods below are installed with file id 1, so 2 stands for a newer file and 1
                // for the same one.
                const int fileId = i < s_withUpdate ? 2 : 1;
                const QString files = QString("/v1/mods/%1/files").arg(project);
                QJsonObject file = CurseForgeFixtures::file(fileId, project, "2024-02-01");
                if (i < s_withUpdate)
                    file.insert("hashes", QJsonArray{QJsonObject{{"value", QString(40, 'e')}, {"algo", 1}}});
                http.route("GET", files, LoopbackHttpServer::Response::ok(CurseForgeFixtures::data(QJsonArray{file})));
                // The route is registered by path alone, while the request carries the query. Its
                // game version has to match gameVersions below for both sides to ask the same.
                plainRequests.append({"GET", http.url(files + "?pageSize=10000&gameVersion=1.20.1"), {}});
                if (i < s_withUpdate) {
                    const QString changelog = QString("/v1/mods/%1/files/%2/changelog").arg(project).arg(fileId);
                    http.route("GET", changelog,
                               LoopbackHttpServer::Response::ok(CurseForgeFixtures::data("<p>Fixed</p>")));
                    plainRequests.append({"GET", http.url(changelog), {}});
                }
            }
            QJsonArray hashes;
            for (int i = 0; i < s_perPlatform; ++i)
                hashes.append(digestOf(i));
            // Put in front, so the one large answer is already under way while the small ones are
            // fetched.
            plainRequests.prepend({"POST", http.url("/v2/version_files/update"),
                                   QJsonDocument(QJsonObject{{"hashes", hashes}, {"algorithm", "sha512"}}).toJson()});
            modrinthBase = http.url("/v2").toString();
            flameBase = http.url("/v1").toString();
        }));

        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        TestNetContext context;
        context.manager = &network;
        context.concurrentDownloads = s_parallel;
        context.apiHosts().setBase(Modrinth::apiServiceName, modrinthBase);
        context.apiHosts().setBase(Flame::apiServiceName, flameBase);

        QTemporaryDir dir;
        ResourceFolderModel model(QDir(dir.path()), nullptr, true, false);
        // Keeps the mods alive for the raw pointer lists, which every round uses again.
        QList<Resource::Ptr> owned;
        QList<Resource*> modrinthMods, flameMods;
        for (int i = 0; i < s_perPlatform; ++i) {
            Packwiz::V1::Mod modrinth;
            modrinth.slug = QString("m%1").arg(i);
            modrinth.provider = ModPlatform::ResourceProvider::MODRINTH;
            modrinth.projectId = QString("p%1").arg(i);
            modrinth.fileId = QString("v%1").arg(i);
            modrinth.hashFormat = "sha512";
            modrinth.hash = digestOf(i);
            // No jar is written at this path; the metadata set on the next line carries what the
            // check compares.
            auto first = makeShared<Mod>(QFileInfo(dir.filePath(modrinth.slug + ".jar")));
            first->setMetadata(modrinth, ModPlatform::PlatformRegistry::builtIn().find(modrinth.provider));
            owned.append(first);
            modrinthMods.append(first.get());

            Packwiz::V1::Mod flame;
            flame.slug = QString("c%1").arg(i);
            flame.provider = ModPlatform::ResourceProvider::FLAME;
            // A number here and text for Modrinth above: the id must match the 1000 + i in the
            // CurseForge routes.
            flame.projectId = 1000 + i;
            flame.fileId = 1;
            flame.hashFormat = "sha1";
            flame.hash = "0123456789abcdef0123456789abcdef01234567";
            flame.loaders = ModPlatform::Fabric;
            auto second = makeShared<Mod>(QFileInfo(dir.filePath(flame.slug + ".jar")));
            second->setMetadata(flame, ModPlatform::PlatformRegistry::builtIn().find(flame.provider));
            owned.append(second);
            flameMods.append(second.get());
        }
        const std::vector<Version> gameVersions{Version("1.20.1")};

        constexpr int rounds = 5;
        QList<qint64> ours, plain;
        qint64 longestStall = 0;
        for (int round = 0; round < rounds; ++round) {
            // Both checks are made anew each round, since takeUpdates() below collects the results
            // of that round's run.
            auto modrinth = makeShared<ModrinthCheckUpdate>(
                context, modrinthMods, gameVersions, QList<ModPlatform::ModLoaderType>{ModPlatform::Fabric}, &model, 4);
            auto flame = makeShared<FlameCheckUpdate>(context, flameMods, gameVersions,
                                                      QList<ModPlatform::ModLoaderType>{ModPlatform::Fabric}, &model);
            int reports = 0;
            QString lastReport;
            // Counted apart from the outcome of the whole task, so a single mod reported as failed
            // fails the test even when checks ends well. The last reason is kept for the message.
            connect(flame.get(), &CheckUpdateTask::checkFailed, this, [&](Resource*, const QString& reason) {
                ++reports;
                lastReport = reason;
            });
            // Driven as the update dialog drives them.
            UpdateChecksTask checks("Checking for updates", 2);
            checks.addTask(modrinth);
            checks.addTask(flame);
            StallMeter stalls;
            QEventLoop loop;
            connect(&checks, &Task::finished, &loop, &QEventLoop::quit);
            QElapsedTimer timer;
            // Started after the tasks are built, so their construction isn't timed.
            timer.start();
            stalls.start();
            checks.start();
            QTimer::singleShot(60000, &loop, &QEventLoop::quit);
            loop.exec();
            ours.append(timer.elapsed());
            longestStall = std::max(longestStall, stalls.stop());
            QVERIFY2(checks.wasSuccessful(), qPrintable(checks.failReason()));
            // Without these counts a check that skipped mods would simply look fast.
            QCOMPARE(int(modrinth->takeUpdates().size()), s_withUpdate);
            QVERIFY2(reports == 0, qPrintable(lastReport));
            QCOMPARE(int(flame->takeUpdates().size()), s_withUpdate);
            plain.append(timePlain(&network, plainRequests));
            // Refuses a timed-out round and also a time of 0, so the median that divides the ratio
            // below is above zero.
            QVERIFY(plain.last() > 0);
        }
        const double client = medianOf(ours), qt = medianOf(plain);
        qInfo().noquote() << QString(
                                 "%1 Modrinth and %1 CurseForge mods (%2 updates each), %3 requests, medians of %4 "
                                 "rounds: checks %5 ms, plain Qt %6 ms (%7x); longest event-loop stall %8 ms")
                                 .arg(s_perPlatform)
                                 .arg(s_withUpdate)
                                 .arg(plainRequests.size())
                                 .arg(rounds)
                                 .arg(client)
                                 .arg(qt)
                                 .arg(client / qt, 0, 'f', 2)
                                 .arg(longestStall);
        // With a plain median of 1,000 ms the checks may take 1,300 ms. The stall is the worst of
        // all rounds, so one long hold is enough to fail.
        QVERIFY(client <= qt * 1.3);
        QVERIFY(longestStall < 100);
    }
};

QTEST_GUILESS_MAIN(ModUpdateCheckBench)
#include "ModUpdateCheckBench.moc"
