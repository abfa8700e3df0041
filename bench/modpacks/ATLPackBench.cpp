#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "ArchiveFixture.h"
#include "GameCreationFixture.h"
#include "TestFiles.h"
#include "modpacks/BenchProbes.h"
#include "modpacks/PackBenchFixtures.h"
#include "modpacks/atlauncher/ATLPackInstallTask.h"
#include "modpacks/atlauncher/ATLauncherUrls.h"
#include "net/BenchServerThread.h"
#include "net/DownloadBaselines.h"
#include "net/HttpMetaCache.h"

namespace {
constexpr int s_mods = 200;
constexpr int s_extract = 10;
constexpr int s_decomp = 5;
// The mod job's width: NetJob's built-in limit.
constexpr int s_parallel = 6;

QByteArray atlBenchBytes(QRandomGenerator& random, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random.generate());
    return bytes;
}
QByteArray atlBenchZip(const QList<ArchiveFixture::Entry>& entries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.zip");
    return ArchiveFixture::write(path, entries) ? readFile(path) : QByteArray();
}
}  // namespace

// A 200-mod pack version (64 KiB to 1 MiB each; 10 archives to unpack, 5 to take one file from) installed
// end to end, against a plain parallel download of the same files at the same width plus bsdtar unpacking
// the archives: at most 1.3 times that, the event loop never held for 100 ms, and a second install asks
// for everything conditionally.
class ATLPackBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void installKeepsPaceWithPlainDownloadAndUnpack()
    {
        const QString bsdtar = QStandardPaths::findExecutable("bsdtar");
        if (bsdtar.isEmpty())
            QSKIP("bsdtar is not installed");
        GameCreationFixture launcher;
        QVERIFY(launcher.isValid());

        QRandomGenerator random(68);
        QMap<QString, QByteArray> files;
        QJsonArray mods;
        QStringList archives;
        // What the install itself must put on disk: the placed mods and what the archives hold.
        qint64 mustReachDisk = 0;
        for (int i = 0; i < s_mods; ++i) {
            const int size = int(64 * 1024 + random.bounded(960 * 1024));
            QString type = "mods";
            QString file = QString("mod-%1.jar").arg(i);
            QByteArray bytes;
            if (i < s_extract) {
                type = "extract";
                file = QString("pack-%1.zip").arg(i);
                bytes = atlBenchZip(
                    {ArchiveFixture::file(QString("config/pack-%1/a.bin").arg(i), atlBenchBytes(random, size))});
            } else if (i < s_extract + s_decomp) {
                type = "decomp";
                file = QString("decomp-%1.zip").arg(i);
                bytes =
                    atlBenchZip({ArchiveFixture::file(QString("inner-%1.jar").arg(i), atlBenchBytes(random, size))});
            } else {
                bytes = atlBenchBytes(random, size);
            }
            mustReachDisk += size;
            if (type != "mods")
                archives << file;
            files.insert(file, bytes);
            QJsonObject mod{{"name", file},
                            {"version", "1"},
                            {"url", "mods/" + file},
                            {"file", file},
                            {"md5", QString(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex())},
                            {"download", "server"},
                            {"type", type},
                            {"client", true}};
            if (type == "extract") {
                mod.insert("extractTo", "root");
                mod.insert("extractFolder", "/config");
            }
            if (type == "decomp") {
                mod.insert("decompType", "mods");
                mod.insert("decompFile", QString("inner-%1.jar").arg(i));
            }
            mods.append(mod);
        }
        const QByteArray manifest =
            QJsonDocument(QJsonObject{{"version", "1"}, {"minecraft", "1.20.1"}, {"noConfigs", true}, {"mods", mods}})
                .toJson(QJsonDocument::Compact);

        BenchServerThread server;
        QString base;
        std::shared_ptr<QList<LoopbackHttpServer::Request>> requests;
        LoopbackHttpServer* http = nullptr;
        QVERIFY(server.start([&](LoopbackHttpServer& served) {
            http = &served;
            for (auto it = files.cbegin(); it != files.cend(); ++it)
                served.route(
                    "GET", "/atl/mods/" + it.key(),
                    LoopbackHttpServer::Response::ok(it.value())
                        .header("ETag",
                                '"' + QCryptographicHash::hash(it.value(), QCryptographicHash::Md5).toHex() + '"'));
            served.route("GET", "/atl/packs/Bench/versions/1/Configs.json", LoopbackHttpServer::Response::ok(manifest));
            base = served.url("/atl/").toString();
        }));
        QList<QUrl> urls;
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            urls << QUrl(base + "mods/" + it.key());

        // Plain baseline: the same files at the same width, then bsdtar unpacking the archives.
        QTemporaryDir plainDir;
        for (const QString& archive : std::as_const(archives))
            writeFile(plainDir.filePath(archive), files.value(archive));
        QElapsedTimer plainTimer;
        plainTimer.start();
        const qint64 downloaded = DownloadBaselines::timePlainQt(urls, s_parallel);
        QVERIFY(downloaded >= 0);
        for (const QString& archive : std::as_const(archives))
            QVERIFY(timeBsdtar(plainDir.filePath(archive), plainDir.path()) >= 0);
        const qint64 plain = plainTimer.elapsed();

        SettingsObject* settings = launcher.globalSettings();
        settings->registerSetting(ATLauncher::downloadUrlOverride.name(), QString());
        settings->set(ATLauncher::downloadUrlOverride.name(), base);
        launcher.services().net()->metacache()->addBase("ATLauncherPacks",
                                                        launcher.games().dataPath() + "/cache/ATLauncherPacks");
        PackServices services;
        services.net = launcher.services().net();
        services.metadata = launcher.services().metadata();

        const auto installOnce = [&](qint64* stall, QString* stages) -> qint64 {
            QTemporaryDir staging;
            ATLauncher::PackInstallTask task(services, new AtlBenchAnswers, nullptr, "Bench", "1",
                                             ATLauncher::InstallMode::Install);
            task.setName(InstanceName("Bench", "1"));
            task.setGlobalSettings(settings);
            task.setStagingPath(staging.path());
            const TaskStageTimes times(task);
            const qint64 elapsed = timeTaskRun(task, stall);
            *stages = times.summary();
            return elapsed;
        };
        qint64 stall = 0;
        QString firstStages;
        const qint64 ours = installOnce(&stall, &firstStages);
        QVERIFY(ours >= 0);

        qsizetype firstRun = 0;
        QMetaObject::invokeMethod(
            http, [&] { firstRun = http->requests().size(); }, Qt::BlockingQueuedConnection);
        qint64 secondStall = 0;
        QString secondStages;
        const qint64 second = installOnce(&secondStall, &secondStages);
        QVERIFY(second >= 0);
        int conditional = 0;
        int modRequests = 0;
        QMetaObject::invokeMethod(
            http,
            [&] {
                const QList<LoopbackHttpServer::Request> all = http->requests();
                for (const LoopbackHttpServer::Request& request : all.mid(firstRun)) {
                    if (!request.path.startsWith("/atl/mods/"))
                        continue;
                    ++modRequests;
                    conditional += !request.header("If-None-Match").isEmpty();
                }
            },
            Qt::BlockingQueuedConnection);

        // Measured after the installs, so its syncs leave no less for theirs to do. The cache keeps every mod on
        // disk before naming it: a download that does so cannot beat the plain loop that syncs its files too.
        const qint64 downloadedSynced = DownloadBaselines::timePlainQtSynced(urls, s_parallel);
        QVERIFY(downloadedSynced >= 0);
        const qint64 plainSynced = downloadedSynced + plain - downloaded;
        QTemporaryDir diskDir;
        const qint64 diskFloor = timeDiskWrite(diskDir.path(), mustReachDisk);
        QVERIFY(diskFloor >= 0);
        qInfo().noquote() << QString(
                                 "stages: %1; second install: %2; the install puts %3 MiB on disk, which alone "
                                 "takes %4 ms in one file")
                                 .arg(firstStages, secondStages)
                                 .arg(double(mustReachDisk) / (1024 * 1024), 0, 'f', 1)
                                 .arg(diskFloor);
        qInfo().noquote() << QString(
                                 "plain download with every file synced %1 ms + bsdtar %2 ms = %3 ms (install "
                                 "%4x of that)")
                                 .arg(downloadedSynced)
                                 .arg(plain - downloaded)
                                 .arg(plainSynced)
                                 .arg(double(ours) / double(std::max<qint64>(plainSynced, 1)), 0, 'f', 2);
        qInfo().noquote() << QString(
                                 "%1 mods (%2 extract, %3 decomp): install %4 ms, plain download %5 ms + bsdtar "
                                 "%6 ms = %7 ms (%8x); longest event-loop stall %9 ms; second install %10 ms, %11 "
                                 "of %12 mod requests conditional")
                                 .arg(s_mods)
                                 .arg(s_extract)
                                 .arg(s_decomp)
                                 .arg(ours)
                                 .arg(downloaded)
                                 .arg(plain - downloaded)
                                 .arg(plain)
                                 .arg(double(ours) / double(std::max<qint64>(plain, 1)), 0, 'f', 2)
                                 .arg(std::max(stall, secondStall))
                                 .arg(second)
                                 .arg(conditional)
                                 .arg(modRequests);
        QCOMPARE(modRequests, s_mods);
        QCOMPARE(conditional, s_mods);
        QVERIFY(ours * 10 <= plain * 13);
        QVERIFY(std::max(stall, secondStall) < 100);
    }
};

QTEST_GUILESS_MAIN(ATLPackBench)
#include "ATLPackBench.moc"
