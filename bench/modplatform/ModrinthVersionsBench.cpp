/*
 * Times how long the Modrinth client takes to deliver a large version list, against a plain Qt GET
 * and parse of the same bytes. The test slot serves one prebuilt body from a loopback server and
 * calls timeClient and timePlain in alternating order. Both run their own event loop, return
 * milliseconds and give -1 unless exactly s_versions entries arrived. The slot checks this after
 * every round, before it compares the medians and the longest stall.
 */
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "ModrinthFixtures.h"
#include "NetTestFixture.h"
#include "modplatform/modrinth/ModrinthAPI.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "net/BenchServerThread.h"
#include "net/NetContext.h"
#include "support/Median.h"
#include "support/StallMeter.h"

namespace {
// Also the count that both timing functions demand, so a cut or failed answer can't pass as a
// quick one.
constexpr int s_versions = 2000;

// A version list the size of a long-lived project's: 2,000 versions with changelogs, about 4 MB.
QByteArray versionList()
{
    QJsonArray versions;
    // The line has 44 characters, so each changelog has 1,584. Over 2,000 versions that is about
    // 3.2 million, the bulk of the body.
    const QString changelog = QString("- Fixed a crash when opening the inventory.\n").repeated(36);
    for (int i = 0; i < s_versions; ++i) {
        QJsonObject version = ModrinthFixtures::version(
            QString("v%1").arg(i), "p1",
            QString("2024-%1-%2T10:00:00Z").arg(1 + i % 12, 2, 10, QChar('0')).arg(i % 28, 2, 10, QChar('0')),
            QJsonArray{ModrinthFixtures::file(QString("mod-%1.jar").arg(i), true)}, {"fabric", "quilt"});
        version.insert("changelog", changelog);
        version.insert("game_versions", QJsonArray{"1.20.1", "1.20", "1.19.4"});
        versions.append(version);
    }
    return QJsonDocument(versions).toJson(QJsonDocument::Compact);
}

}  // namespace

// The version list of a large project through the client, against the same bytes fetched and parsed by
// plain Qt: the client may cost at most half as much again, and never hold the event loop for 100 ms.
class ModrinthVersionsBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void versionListKeepsPaceWithPlainQt()
    {
        constexpr int rounds = 9;
        // Built once, outside the timed part, so both sides receive identical bytes in each round.
        const QByteArray list = versionList();
        BenchServerThread server;
        QUrl url;
        QString base;
        QVERIFY(server.start([&](LoopbackHttpServer& http) {
            http.route("GET", "/v2/project/p1/version", LoopbackHttpServer::Response::ok(list));
            // The query asks for changelogs just as includeChangelog does in timeClient. Both
            // addresses are set during server start and read only after it.
            url = http.url("/v2/project/p1/version?include_changelog=true");
            base = http.url("/v2").toString();
        }));
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        TestNetContext context;
        context.manager = &network;
        context.apiHosts().setBase(Modrinth::apiServiceName, base);

        QList<qint64> ours, plain;
        qint64 longestStall = 0;
        for (int round = 0; round < rounds; ++round) {
            // Even rounds run the client first, odd rounds plain Qt, so neither side always gains
            // from what the other has just warmed up. With nine rounds the client goes first five
            // times.
            if (round % 2 == 0)
                ours.append(timeClient(context, longestStall));
            plain.append(timePlain(&network, url));
            if (round % 2 == 1)
                ours.append(timeClient(context, longestStall));
            // Stops at the first failed round; it also keeps zero out of the medians, one of which
            // is a divisor below.
            QVERIFY(ours.last() > 0 && plain.last() > 0);
        }
        const double client = medianOf(ours), qt = medianOf(plain);
        qInfo().noquote() << QString(
                                 "%1 versions (%2 MB), medians of %3 rounds: client %4 ms, plain Qt GET and "
                                 "parse %5 ms (%6x); longest event-loop stall %7 ms")
                                 .arg(s_versions)
                                 .arg(double(list.size()) / (1024 * 1024), 0, 'f', 1)
                                 .arg(rounds)
                                 .arg(client)
                                 .arg(qt)
                                 .arg(client / qt, 0, 'f', 2)
                                 .arg(longestStall);
        QVERIFY(client <= qt * 1.5);
        QVERIFY(longestStall < 100);
    }

private:
    // The time in ms until the callback has the versions, or -1 when it got something else.
    static qint64 timeClient(const Net::Context& context, qint64& longestStall)
    {
        const auto client = std::make_shared<const ModrinthAPI>(context);
        ResourceAPI::VersionSearchArgs args;
        args.pack = std::make_shared<ModPlatform::IndexedPack>();
        args.pack->projectId = QString("p1");
        args.includeChangelog = true;
        QEventLoop loop;
        // Stays at -1 after a failure or a timeout, which can't equal s_versions, so both lead to
        // the -1 result.
        int received = -1;
        ResourceAPI::Callback<QList<ModPlatform::IndexedVersion>> callback;
        callback.onSucceed = [&](QList<ModPlatform::IndexedVersion>& versions) {
            received = int(versions.size());
            loop.quit();
        };
        callback.onFail = [&](const QString&, int) { loop.quit(); };
        StallMeter stalls;
        QElapsedTimer timer;
        // The client and its arguments are ready by now; creating the job and running it are what
        // gets timed.
        timer.start();
        stalls.start();
        Task::Ptr job = ResourceAPI::getProjectVersions(client, std::move(args), std::move(callback));
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        job->start();
        loop.exec();
        // Read before the stall meter is stopped, so stopping it adds nothing to the result.
        const qint64 elapsed = timer.elapsed();
        longestStall = std::max(longestStall, stalls.stop());
        return received == s_versions ? elapsed : -1;
    }

    // The baseline: one GET and one parse, with the count of array entries as proof that the whole
    // list came. An error body that is no JSON array counts 0 entries and so gives -1.
    static qint64 timePlain(QNetworkAccessManager* network, const QUrl& url)
    {
        QEventLoop loop;
        int received = -1;
        QElapsedTimer timer;
        timer.start();
        QNetworkReply* reply = network->get(QNetworkRequest(url));
        // The loop is the context object, so after a timeout the connection ends with it and a
        // late reply can't write to locals that are gone.
        QObject::connect(reply, &QNetworkReply::finished, &loop, [&] {
            // Parsing happens before the loop quits and is therefore part of the measured time.
            received = int(QJsonDocument::fromJson(reply->readAll()).array().size());
            loop.quit();
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        const qint64 elapsed = timer.elapsed();
        reply->deleteLater();
        return received == s_versions ? elapsed : -1;
    }
};

QTEST_GUILESS_MAIN(ModrinthVersionsBench)
#include "ModrinthVersionsBench.moc"
