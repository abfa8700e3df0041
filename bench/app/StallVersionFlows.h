#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <memory>

#include "ModrinthFixtures.h"
#include "NetTestFixture.h"
#include "StallPhase.h"
#include "modplatform/modrinth/ModrinthAPI.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "net/BenchServerThread.h"

// The stall benchmark's flow over a platform's version lists: the player picks pack after pack on a creation
// page while the last pick's long version list is still being read.
namespace StallBench {
// A long-lived project's version list: 2,000 versions with changelogs, about 4 MB.
inline QByteArray longVersionList(const QString& projectId)
{
    QJsonArray versions;
    const QString changelog = QString("- Fixed a crash when opening the inventory.\n").repeated(36);
    for (int i = 0; i < 2000; ++i) {
        QJsonObject version = ModrinthFixtures::version(
            QString("%1-v%2").arg(projectId).arg(i), projectId,
            QString("2024-%1-%2T10:00:00Z").arg(1 + i % 12, 2, 10, QChar('0')).arg(1 + i % 28, 2, 10, QChar('0')),
            QJsonArray{ModrinthFixtures::file(QString("mod-%1.jar").arg(i), true)}, {"fabric", "quilt"});
        version.insert("changelog", changelog);
        version.insert("game_versions", QJsonArray{"1.20.1", "1.20", "1.19.4"});
        versions.append(version);
    }
    return QJsonDocument(versions).toJson(QJsonDocument::Compact);
}

// Six picks, as a page keeps its one versions job: each pick replaces the job of the last while that one's
// list is read on the pool. Only the last pick may be answered, and it must be.
inline FlowResult switchPackWhileItsVersionsAreRead(Phase&)
{
    constexpr int picks = 6;
    static const QByteArray lists[2] = {longVersionList("p0"), longVersionList("p1")};
    BenchServerThread server;
    QString base;
    if (!server.start([&](LoopbackHttpServer& http) {
            for (int i = 0; i < 2; ++i)
                http.route("GET", QString("/v2/project/p%1/version").arg(i),
                           LoopbackHttpServer::Response::ok(lists[i]));
            base = http.url("/v2").toString();
        }))
        return {};
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    TestNetContext context;
    context.manager = &network;
    context.apiHosts().setBase(Modrinth::apiServiceName, base);
    const auto client = std::make_shared<const ModrinthAPI>(context);

    QList<int> answeredPicks;
    Task::Ptr versionsJob;
    bool downloaded = false;
    StallWindow window;
    for (int pick = 0; pick < picks; ++pick) {
        step([&, pick] {
            ResourceAPI::VersionSearchArgs args;
            args.pack = std::make_shared<ModPlatform::IndexedPack>();
            args.pack->projectId = QString("p%1").arg(pick % 2);
            args.resourceType = ModPlatform::ResourceType::Modpack;
            ResourceAPI::Callback<QList<ModPlatform::IndexedVersion>> callbacks;
            callbacks.onSucceed = [&answeredPicks, pick](QList<ModPlatform::IndexedVersion>& versions) {
                if (versions.size() == 2000)
                    answeredPicks.append(pick);
            };
            downloaded = false;
            versionsJob = ResourceAPI::getProjectVersions(client, std::move(args), std::move(callbacks));
            QObject::connect(versionsJob.get(), &Task::progress, versionsJob.get(),
                             [&downloaded](qint64 current, qint64 total) {
                                 downloaded = downloaded || (total > 0 && current >= total);
                             });
            versionsJob->start();
        });
        // All of it is in, so its reading on the pool has begun: the next pick comes in the middle of that.
        if (pick + 1 < picks && !waitFor([&] { return downloaded; }, 20000)) {
            qCWarning(stallBench) << "the version list never came";
            return {};
        }
    }
    if (!waitFor([&] { return versionsJob->isFinished(); })) {
        qCWarning(stallBench) << "the last pick's versions never came";
        return {};
    }
    const std::optional<qint64> stall = window.close();
    if (answeredPicks != QList<int>{picks - 1}) {
        qCWarning(stallBench) << "answered picks" << answeredPicks;
        return {};
    }
    return stall;
}
}  // namespace StallBench
