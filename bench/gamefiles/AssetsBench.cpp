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

#include "../net/BenchServerThread.h"
#include "../net/DownloadBaselines.h"
#include "NetTestFixture.h"
#include "gamefiles/AssetsUtils.h"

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

// The objects of a large asset index into an empty assets folder must keep pace with a plain Qt loop over the
// same files (at most 1.2 times its time), and finding every object present must take under 200 ms.
class AssetsBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void objectsKeepPaceAndPresentObjectsCostLittle()
    {
        constexpr int objects = 4000;
        constexpr int parallel = 6;
        constexpr int rounds = 3;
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

        QList<qint64> ours, plain, theirs, check;
        for (int round = 0; round < rounds; ++round) {
            QTemporaryDir data;
            CurrentFolder current(data.path());
            QVERIFY(QDir().mkpath("assets/indexes"));
            QFile file("assets/indexes/bench.json");
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(index) == index.size());
            file.close();

            ours.append(timeObjects(objectBase, parallel, true));
            check.append(timeObjects(objectBase, parallel, false));
            plain.append(timePlainQt(urls, parallel));
            if (!curl.isEmpty())
                theirs.append(timeCurl(curl, urls, parallel));
            QVERIFY(ours.last() > 0 && check.last() >= 0 && plain.last() > 0 &&
                    (theirs.isEmpty() || theirs.last() > 0));
        }
        const double cold = median(ours), qt = median(plain), present = median(check);
        qInfo().noquote() << QString(
                                 "%1 objects, medians of %2 rounds: assets %3 ms, plain Qt %4 ms (%5x); "
                                 "nothing to do %6 ms")
                                 .arg(objects)
                                 .arg(rounds)
                                 .arg(cold)
                                 .arg(qt)
                                 .arg(cold / qt, 0, 'f', 2)
                                 .arg(present);
        if (!theirs.isEmpty())
            qInfo().noquote() << QString("curl --parallel %1 ms: assets %2x curl")
                                     .arg(median(theirs))
                                     .arg(cold / median(theirs), 0, 'f', 2);
        QVERIFY(cold <= qt * 1.2);
        QVERIFY(present < 200);
    }

private:
    // Reads the index and runs the job of the missing objects: the time in ms, or -1 when it failed (or,
    // when nothing should be missing, when a job was made).
    static qint64 timeObjects(const QString& objectBase, int parallel, bool expectJob)
    {
        TestNetContext context;
        context.concurrentDownloads = parallel;
        Net::ScopedContext scope(&context);
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);

        QElapsedTimer timer;
        timer.start();
        AssetsIndex index;
        if (!AssetsUtils::loadAssetsIndexJson("bench", "assets/indexes/bench.json", index))
            return -1;
        const NetJob::Ptr job = index.getDownloadJob(objectBase, &network);
        if (!expectJob)
            return job ? -1 : timer.elapsed();
        if (!job || !runToEnd(job.get(), 600000) || !job->wasSuccessful())
            return -1;
        return timer.elapsed();
    }
};

QTEST_GUILESS_MAIN(AssetsBench)
#include "AssetsBench.moc"
