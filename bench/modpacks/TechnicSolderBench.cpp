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
#include "NetTestFixture.h"
#include "meta/MetaContext.h"
#include "modpacks/BenchProbes.h"
#include "modpacks/technic/SolderPackInstallTask.h"
#include "net/BenchServerThread.h"
#include "net/PlainQtDownloader.h"

// A Solder build of 40 archives, 150 MiB in all, installed from a loopback server in its own thread, against
// the plain floor of the same work: the archives downloaded six at a time by Qt's network manager, then
// extracted one after another by `bsdtar -x`, in the same run. Targets: at most 1.5 times the floor, and no
// event-loop stall of 100 ms or more from the start of the extraction to the end of the task.
namespace {
constexpr int g_archives = 40;
constexpr qint64 g_totalBytes = 150LL * 1024 * 1024;
constexpr int g_filesPerArchive = 4;
constexpr int g_rounds = 3;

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

        QList<qint64> floor, ours;
        qint64 longestStall = 0;
        for (int round = 0; round < g_rounds; ++round) {
            // The floor: parallel download, then bsdtar archive by archive into one folder.
            const QString downloads = dir.filePath(QString("plain%1").arg(round));
            const QString extracted = dir.filePath(QString("plain-out%1").arg(round));
            QVERIFY(QDir().mkpath(downloads) && QDir().mkpath(extracted));
            QList<QUrl> urls;
            for (int i = 0; i < g_archives; ++i)
                urls << url(QString("/files/%1.zip").arg(i));
            QElapsedTimer timer;
            timer.start();
            PlainQtDownloader plain(&network, urls, downloads, 6);
            bool done = false;
            plain.start([&done] { done = true; });
            QTRY_VERIFY_WITH_TIMEOUT(done, 300000);
            QCOMPARE(plain.failures(), 0);
            for (int i = 0; i < g_archives; ++i)
                QVERIFY(timeBsdtar(QDir(downloads).filePath(QString::number(i)), extracted) >= 0);
            floor << timer.elapsed();
            QDir(downloads).removeRecursively();
            QDir(extracted).removeRecursively();

            QTemporaryDir staging;
            Technic::SolderPackInstallTask task(net, metadata, url("/api"), "pack", "1", QString());
            task.setName(InstanceName("Pack", "1"));
            task.setStagingPath(staging.path());
            timer.restart();
            {
                // Measured from the end of the downloads: the network layer's own pauses are not this task's.
                std::unique_ptr<PackStallProbe> probe;
                connect(&task, &Task::status, this, [&probe](const QString& status) {
                    if (status == "Extracting modpack")
                        probe = std::make_unique<PackStallProbe>();
                });
                QVERIFY(runToEnd(&task, 600000));
                QVERIFY(probe);
                longestStall = std::max(longestStall, probe->longestMs());
            }
            ours << timer.elapsed();
            QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));
        }
        const double ratio = medianOf(ours) / medianOf(floor);
        qInfo().noquote() << QString(
                                 "%1 archives, %2 MiB, medians of %3 rounds: download + bsdtar %4 ms, Solder "
                                 "install %5 ms, %6x; longest event-loop stall %7 ms")
                                 .arg(g_archives)
                                 .arg(g_totalBytes >> 20)
                                 .arg(g_rounds)
                                 .arg(medianOf(floor))
                                 .arg(medianOf(ours))
                                 .arg(ratio, 0, 'f', 2)
                                 .arg(longestStall);
        QVERIFY2(ratio <= 1.5, "more than 1.5 times the plain download and bsdtar");
        QVERIFY2(longestStall < 100, "the event loop stalled for 100 ms or more");
    }
};

QTEST_GUILESS_MAIN(TechnicSolderBench)
#include "TechnicSolderBench.moc"
