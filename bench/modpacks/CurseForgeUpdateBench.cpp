#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <optional>

#include "ArchiveFixture.h"
#include "CurseForgeFixtures.h"
#include "FakeCurseForgeApi.h"
#include "GameCreationFixture.h"
#include "InstancesLoadedHere.h"
#include "NetTestFixture.h"
#include "filesystem/FileOperations.h"
#include "instances/InstanceList.h"
#include "modpacks/BenchProbes.h"
#include "modpacks/import/InstanceImportTask.h"
#include "modplatform/flame/FlameHostRules.h"
#include "net/ApiDownload.h"
#include "net/BenchServerThread.h"
#include "net/DownloadBaselines.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "net/NetJob.h"
#include "platform/FileFacts.h"
#include "support/DiskPhases.h"
#include "support/LoadAverage.h"
#include "support/LongBenchMain.h"
#include "support/TurnUntil.h"
#include "ui/creationpages/flame/FlamePackListModel.h"

namespace {
constexpr int s_pages = 20;
constexpr int s_pageSize = 25;
// Fewer names than rows: rows share logos, which must still be fetched once per name.
constexpr int s_logos = 300;
// The update: a pack of this many files of which the new version replaces the last `s_changed`.
constexpr int s_packFiles = 1000;
constexpr int s_changed = 100;
// A wait of the busy disk takes nothing or tens of milliseconds, with where the writer is in its cycle, and the
// update has more waits in a row than the loops it is measured against: over 21 rounds its busy figure moved by
// 0.4x from one run to the next, over 63 by less than 0.1x.
constexpr int s_rounds = 63;

using BenchResponse = LoopbackHttpServer::Response;

QByteArray benchManifest(int firstFile, int count, int changedFirst)
{
    QJsonArray entries;
    for (int i = 0; i < count; ++i) {
        const int fileId = i < count - s_changed ? firstFile + i : changedFirst + i - (count - s_changed);
        entries << QJsonObject{{"projectID", fileId}, {"fileID", fileId}, {"required", true}};
    }
    return QJsonDocument(QJsonObject{{"manifestType", "minecraftModpack"},
                                     {"manifestVersion", 1},
                                     {"minecraft", QJsonObject{{"version", "1.20.1"}}},
                                     {"name", "Bench"},
                                     {"version", "2"},
                                     {"files", entries}})
        .toJson();
}

QByteArray benchLogo(int index)
{
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 7) % 360, 200, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
}  // namespace

// CurseForge modpacks from a loopback CurseForge. An update in place of a 1,000-file pack whose new version
// changes 100 files, imported from its archive, staged and committed over the instance as the pack page does it and
// timed to the commit's end, against a plain parallel download of those 100 files that keeps them and then removes as
// many old files, in the same run, on a quiet and on a busy disk: one bulk request about the old files, exactly the 100
// downloads, at most 1.1 times the faster such loop on each disk. And the pack list
// scrolled through 20 pages of 25 results with logos into an empty cache, five rounds on a quiet and on a busy
// disk: once per page and once per logo name, never holding the event loop for 100 ms.
class CurseForgeUpdateBench : public QObject
{
    Q_OBJECT

    std::unique_ptr<GameCreationFixture> m_launcher;
    std::unique_ptr<BenchServerThread> m_curseForge;
    QList<QUrl> m_changedUrls;
    std::shared_ptr<std::atomic<int>> m_oldFileRequests = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> m_downloads = std::make_shared<std::atomic<int>>(0);

    // The requests in flight of the launcher's download jobs, for the plain Qt loop.
    int downloadWidth() const
    {
        const int width = m_launcher->services().net()->numberOfConcurrentDownloads();
        return width > 0 ? width : 6;
    }
    QString oldMods() const { return m_launcher->instancesPath() + "/old/minecraft/mods"; }

    // The plain parallel download of the changed files into a fresh folder; its time in ms, or -1.
    qint64 timePlainDownload()
    {
        QTemporaryDir folder;
        auto job = makeShared<NetJob>("plain", *m_launcher->services().net());
        for (int i = 0; i < m_changedUrls.size(); ++i)
            job->addNetAction(
                Net::ApiDownload::makeFile(m_changedUrls.at(i), folder.filePath(QString("f%1.jar").arg(i))));
        QElapsedTimer timer;
        timer.start();
        if (!runToEnd(job.get(), 600000) || !job->wasSuccessful())
            return -1;
        return timer.elapsed();
    }

    // What removing the replaced files costs on its own: as many small files as the update removes, put on disk
    // as an installed pack's files are, then removed one by one. Its time in ms, or -1. The update may remove
    // only once its downloads are on disk, so this adds to the plain download; on a file system that trims
    // freed blocks as they go each removal waits for the disk.
    static qint64 timePlainRemoval()
    {
        QTemporaryDir folder;
        QStringList paths;
        for (int i = 0; i < s_changed; ++i) {
            QFile file(folder.filePath(QString("mod%1.jar").arg(i)));
            if (!file.open(QIODevice::WriteOnly) || file.write("old") != 3 || !file.flush() ||
                !Platform::syncFileData(int(file.handle())))
                return -1;
            paths << file.fileName();
        }
        // As the update's restored files are before its clock: what the download before left is behind too.
        DownloadBaselines::settleDisk();
        QElapsedTimer timer;
        timer.start();
        for (const QString& path : std::as_const(paths))
            if (!QFile::remove(path))
                return -1;
        return timer.elapsed();
    }

    // The old version in place as the last round's update did not leave it: its kept manifest and its mods.
    bool restoreOldVersion() const
    {
        QFile kept(m_launcher->instancesPath() + "/old/flame/manifest.json");
        const QByteArray manifest = benchManifest(1000, s_packFiles, 1900);
        if (!kept.open(QIODevice::WriteOnly) || kept.write(manifest) != manifest.size())
            return false;
        QDir().mkpath(oldMods());
        for (int i = 0; i < s_packFiles; ++i) {
            QFile mod(QString("%1/mod%2.jar").arg(oldMods()).arg(1000 + i));
            if (!mod.exists() && (!mod.open(QIODevice::WriteOnly) || mod.write("old") != 3))
                return false;
        }
        for (int i = 0; i < s_changed; ++i)
            QFile::remove(QString("%1/mod%2.jar").arg(oldMods()).arg(3000 + i));
        return true;
    }

    // The update of "old" as the managed-pack page runs it: the pack's archive imported, staged and committed over
    // the instance; its time in ms to the end of the commit and of the replaced files' removal, or -1.
    qint64 timeUpdate(const QString& archive, qint64* stall, QList<qint64>* inner)
    {
        if (!restoreOldVersion())
            return -1;
        // The restored files are written, and the removed ones gone, before the update's clock starts.
        DownloadBaselines::settleDisk();
        PackServices services{m_launcher->services().net(), m_launcher->services().metadata()};
        services.instances = m_launcher->instances();
        services.totalRamMiB = [] { return quint64(16384); };
        auto* task =
            new InstanceImportTask(services, QUrl::fromLocalFile(archive), true,
                                   {{"pack_id", "1"}, {"pack_version_id", "2"}, {"original_instance_id", "old"}});
        task->setName(InstanceName("Bench", "2"));
        task->setIconKey("default");
        task->setConfirmUpdate(false);
        qint64 runStall = 0;
        qint64 innerMs = -1;
        const qint64 ms = timeStagedRun(*m_launcher->instances(), task, &runStall, {}, &innerMs);
        *inner << innerMs;
        *stall = std::max(*stall, runStall);
        if (ms < 0)
            return -1;
        // The replaced files are gone from the instance, and the new ones took their places.
        const QStringList mods = QDir(oldMods()).entryList(QDir::Files);
        if (mods.size() != s_packFiles || mods.contains("mod1999.jar") || !mods.contains("mod3099.jar"))
            return -1;
        return ms;
    }

private Q_SLOTS:
    void updatingInPlace()
    {
        m_launcher = std::make_unique<GameCreationFixture>();
        QVERIFY(m_launcher->isValid());
        // CurseForge and its file host answer from a thread of their own, as the real ones are not on the
        // launcher's thread: the update is measured, not the fake's replies.
        m_curseForge = std::make_unique<BenchServerThread>();
        QString apiBase;
        QVERIFY(m_curseForge->start([&](LoopbackHttpServer& served) {
            apiBase = FakeCurseForgeApi(served, "/curseforge/v1").baseUrl();
            // Files 1000..1999 make the old version; the new one replaces 1900..1999 by 3000..3099.
            QRandomGenerator generator(11);
            // Each record is put into words once: the replies are only joined, so that what is measured is the
            // update and not the fake's JSON writer.
            QHash<QString, QByteArray> records;
            QHash<QString, QByteArray> projects;
            const auto compact = [](const QJsonObject& object) {
                return QJsonDocument(object).toJson(QJsonDocument::Compact);
            };
            const auto addRecord = [&](int fileId, bool downloadable) {
                QJsonObject record = CurseForgeFixtures::file(fileId, fileId, "2024-01-10", {"1.20.1"},
                                                              QString("mod%1.jar").arg(fileId));
                if (downloadable) {
                    const int size = (64 + fileId * 37 % 449) * 1024;
                    QByteArray bytes(size, Qt::Uninitialized);
                    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
                    const QString path = QString("/dl/%1/mod%1.jar").arg(fileId);
                    served.route("GET", path, [downloads = m_downloads, bytes](const auto&) {
                        ++*downloads;
                        return BenchResponse::ok(bytes);
                    });
                    m_changedUrls << served.url(path);
                    record.insert("downloadUrl", served.url(path).toString());
                    record.insert(
                        "hashes",
                        QJsonArray{QJsonObject{
                            {"value", QString(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex())},
                            {"algo", 1}}});
                }
                records.insert(QString::number(fileId), compact(record));
                QJsonObject project = CurseForgeFixtures::project(fileId, QString("mod-%1").arg(fileId), "Mod");
                project.insert("classId", 6);
                projects.insert(QString::number(fileId), compact(project));
            };
            for (int i = 0; i < s_packFiles; ++i)
                addRecord(1000 + i, false);
            for (int i = 0; i < s_changed; ++i)
                addRecord(3000 + i, true);
            // The bulk requests answer what they are asked about; one that names an old file is the update's.
            const auto answer = [](const QHash<QString, QByteArray>& known, const QJsonArray& ids) {
                QByteArrayList data;
                for (const QJsonValue& id : ids)
                    data << known.value(id.toString(), "null");
                return BenchResponse::ok("{\"data\":[" + data.join(',') + "]}");
            };
            served.route("POST", "/curseforge/v1/mods/files",
                         [records, answer, old = m_oldFileRequests](const LoopbackHttpServer::Request& request) {
                             const QJsonArray ids =
                                 QJsonDocument::fromJson(request.body).object().value("fileIds").toArray();
                             for (const QJsonValue& id : ids) {
                                 if (id.toString().toInt() < 3000) {
                                     ++*old;
                                     break;
                                 }
                             }
                             return answer(records, ids);
                         });
            served.route("POST", "/curseforge/v1/mods", [projects, answer](const LoopbackHttpServer::Request& request) {
                return answer(projects, QJsonDocument::fromJson(request.body).object().value("modIds").toArray());
            });
        }));
        Flame::registerHosts(*m_launcher->services().net(), nullptr, {apiBase});

        const QString root = m_launcher->games().makeInstance(
            "old", {{"ManagedPack", true}, {"ManagedPackType", "flame"}, {"ManagedPackID", "1"}, {"name", "Bench 1"}});
        QDir().mkpath(root + "/flame");
        QFile kept(root + "/flame/manifest.json");
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.write(benchManifest(1000, s_packFiles, 1900));
        kept.close();
        loadInstancesHere(*m_launcher->instances());
        // The new version's archive, as CurseForge hands it out.
        QTemporaryDir packs;
        const QString archive = packs.filePath("bench-2.zip");
        QVERIFY(ArchiveFixture::write(archive,
                                      {ArchiveFixture::file("manifest.json", benchManifest(1000, s_packFiles, 3000))}));

        QTemporaryDir scratch;
        DiskPhases phases(scratch.path());
        std::array<PackFigures, 2> figures;
        std::array<QList<qint64>, 2> removal, inner;
        int oldFileRequests = 0, downloads = 0;
        for (int round = 0; round < s_rounds; ++round) {
            phases.round(round, [&](bool busy) {
                PackFigures& phase = figures[busy];
                DownloadBaselines::inTurns(
                    round, {[&] { phase.plain << timePlainDownload(); },
                            // The keeping loops remove as many files after their download as the update replaces.
                            [&] {
                                phase.keeping.measure(m_changedUrls, downloadWidth(),
                                                      [](KeepBy) { return timePlainRemoval(); });
                            },
                            [&] {
                                *m_oldFileRequests = 0;
                                *m_downloads = 0;
                                phase.ours << timeUpdate(archive, &phase.stall, &inner[busy]);
                                oldFileRequests = *m_oldFileRequests;
                                downloads = *m_downloads;
                            }});
                removal[busy] << timePlainRemoval();
            });
            QVERIFY(figures[0].lastSucceeded() && (!phases.haveBusy() || figures[1].lastSucceeded()));
            QCOMPARE(oldFileRequests, 1);
            QCOMPARE(downloads, s_changed);
        }
        for (const bool busy : {false, true}) {
            const PackFigures& phase = figures[busy];
            if (phase.ours.isEmpty())
                continue;
            qInfo().noquote() << phase.summary(QString("%1 files, %2 changed, %3, medians of %4 rounds: update")
                                                   .arg(s_packFiles)
                                                   .arg(s_changed)
                                                   .arg(DiskPhases::name(busy))
                                                   .arg(s_rounds));
            qInfo().noquote() << QString(
                                     "shares: the faster keeping loop %1; the download job alone %2 ms (update %3x); "
                                     "removing %4 small files on disk one by one %5 ms; the update task itself "
                                     "ends after %6 ms")
                                     .arg(phase.keeping.fasterShares("download", "removal"))
                                     .arg(medianOf(phase.plain))
                                     .arg(medianOf(phase.ours) / std::max(medianOf(phase.plain), 1.0), 0, 'f', 2)
                                     .arg(s_changed)
                                     .arg(medianOf(removal[busy]))
                                     .arg(medianOf(inner[busy]));
        }
        qInfo().noquote() << "load:" << loadAverage();
        for (const bool busy : {false, true})
            if (!figures[busy].ours.isEmpty())
                QVERIFY2(figures[busy].meetsKeepingGoal(),
                         qPrintable("more than 1.1 times the plain download that keeps its files and removes the "
                                    "replaced ones, " +
                                    DiskPhases::name(busy)));
        m_launcher.reset();
        m_curseForge.reset();
    }

    void scrollingThePackList()
    {
        QList<QByteArray> logos;
        for (int i = 0; i < s_logos; ++i)
            logos.append(benchLogo(i));
        BenchServerThread server;
        QString base;
        auto searches = std::make_shared<std::atomic<int>>(0);
        auto logoGets = std::make_shared<std::atomic<int>>(0);
        QVERIFY(server.start([&](LoopbackHttpServer& http) {
            base = http.url("/v1").toString();
            const QString logoBase = http.url("/logos/").toString();
            http.route("GET", "/v1/mods/search", [searches, logoBase](const LoopbackHttpServer::Request& request) {
                ++*searches;
                const int index = QUrlQuery(request.query).queryItemValue("index").toInt();
                QJsonArray packs;
                for (int i = index; i < index + s_pageSize && i < s_pages * s_pageSize; ++i) {
                    QJsonObject pack =
                        CurseForgeFixtures::project(i + 1, QString("pack%1").arg(i), QString("Pack %1").arg(i));
                    const int logo = i % s_logos;
                    pack["logo"] = QJsonObject{{"title", QString("logo%1.png").arg(logo)},
                                               {"thumbnailUrl", QString("%1%2.png").arg(logoBase).arg(logo)}};
                    packs.append(pack);
                }
                return LoopbackHttpServer::Response::ok(CurseForgeFixtures::data(packs));
            });
            for (int i = 0; i < s_logos; ++i)
                http.route("GET", QString("/logos/%1.png").arg(i), [logoGets, bytes = logos.at(i)](const auto&) {
                    ++*logoGets;
                    return LoopbackHttpServer::Response::ok(bytes);
                });
        }));
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        // Each round fills an empty cache on the disk, on a quiet and on a busy disk; the goal holds for the
        // worst round.
        const auto scroll = [&](bool busy) -> std::optional<qint64> {
            *searches = 0;
            *logoGets = 0;
            QTemporaryDir dir;
            HttpMetaCache cache;
            cache.addBase("FlamePacks", dir.filePath("FlamePacks"));
            TestNetContext context;
            context.manager = &network;
            context.cache = &cache;
            context.apiHosts().setBase(Flame::apiServiceName, base);
            Flame::ListModel model(context);

            StallMeter stalls;
            stalls.start();
            QElapsedTimer timer;
            timer.start();
            int painted = 0;
            QSet<QString> logosIn;
            const auto done = [&] { return logosIn.size() == s_logos && model.rowCount() == s_pages * s_pageSize; };
            QEventLoop loop;
            QTimer deadline;
            deadline.setSingleShot(true);
            QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
                qWarning() << "Timed out with" << model.rowCount() << "rows and" << logosIn.size() << "logos";
                loop.exit(1);
            });
            // What a list view does while it is scrolled: paint the new rows, then ask for more at the end.
            QObject::connect(&model, &QAbstractItemModel::rowsInserted, &loop, [&] {
                QTimer::singleShot(0, &loop, [&] {
                    for (; painted < model.rowCount(); ++painted)
                        model.data(model.index(painted), Qt::DecorationRole);
                    if (done())
                        loop.quit();
                    else if (model.canFetchMore({}))
                        model.fetchMore({});
                });
            });
            QObject::connect(&model, &QAbstractItemModel::dataChanged, &loop, [&](const QModelIndex& row) {
                logosIn.insert(row.data(Qt::UserRole).value<ModPlatform::IndexedPack::Ptr>()->logoName);
                if (done())
                    loop.quit();
            });
            deadline.start(20000);
            model.searchWithTerm("bench", 0, nullptr, true);
            const bool scrolled = loop.exec() == 0;
            const qint64 elapsed = timer.elapsed();
            // The page past the last one, which ends the list, may still be on its way: its handling counts for the
            // stall too.
            const bool settled = turnUntil([&model] { return !model.runningJob(); }, 5000, 1);
            const qint64 stall = stalls.stop();
            qInfo().noquote() << QString(
                                     "%1 rows, %2 logo names, %3: %4 searches, %5 logo requests, %6 ms; longest "
                                     "event-loop stall %7 ms")
                                     .arg(model.rowCount())
                                     .arg(s_logos)
                                     .arg(DiskPhases::name(busy))
                                     .arg(searches->load())
                                     .arg(logoGets->load())
                                     .arg(elapsed)
                                     .arg(stall);
            const bool right = scrolled && settled &&
                               (searches->load() == s_pages || searches->load() == s_pages + 1) &&
                               logoGets->load() == s_logos;
            return right ? std::optional<qint64>(stall) : std::nullopt;
        };
        constexpr int rounds = 5;
        QTemporaryDir scratch;
        DiskPhases phases(scratch.path());
        const std::optional<std::array<qint64, 2>> worst = phases.worstOver(rounds, [&](bool busy) {
            DownloadBaselines::settleDisk();
            return scroll(busy);
        });
        QVERIFY(worst);
        qInfo().noquote() << QString("longest event-loop stall of %1 rounds: %2 ms quiet, %3 ms busy")
                                 .arg(rounds)
                                 .arg((*worst)[0])
                                 .arg((*worst)[1]);
        QVERIFY((*worst)[0] < 100 && (*worst)[1] < 100);
    }
};

QUILL_LONG_BENCH_MAIN_WITH(QApplication, CurseForgeUpdateBench)
#include "CurseForgeUpdateBench.moc"
