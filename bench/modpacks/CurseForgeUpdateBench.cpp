#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>
#include <atomic>
#include <memory>

#include "CurseForgeFixtures.h"
#include "NetTestFixture.h"
#include "modplatform/flame/FlameHostRules.h"
#include "net/BenchServerThread.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "support/StallMeter.h"
#include "ui/pages/modplatform/flame/FlamePackListModel.h"

namespace {
constexpr int s_pages = 20;
constexpr int s_pageSize = 25;
// Fewer names than rows: rows share logos, which must still be fetched once per name.
constexpr int s_logos = 300;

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

// CurseForge modpacks: the pack list scrolled through 20 pages of 25 results with logos from a loopback
// CurseForge, which must ask once per page and once per logo name and never hold the event loop for 100 ms.
class CurseForgeUpdateBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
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
        QCOMPARE(loop.exec(), 0);
        const qint64 elapsed = timer.elapsed();
        const qint64 stall = stalls.stop();
        // The page past the last one, which ends the list, may still be on its way.
        QVERIFY(QTest::qWaitFor([&model] { return !model.runningJob(); }, 5000));
        qInfo().noquote() << QString(
                                 "%1 rows, %2 logo names: %3 searches, %4 logo requests, %5 ms; longest "
                                 "event-loop stall %6 ms")
                                 .arg(model.rowCount())
                                 .arg(s_logos)
                                 .arg(searches->load())
                                 .arg(logoGets->load())
                                 .arg(elapsed)
                                 .arg(stall);
        QVERIFY(searches->load() == s_pages || searches->load() == s_pages + 1);
        QCOMPARE(logoGets->load(), s_logos);
        QVERIFY(stall < 100);
    }
};

QTEST_MAIN(CurseForgeUpdateBench)
#include "CurseForgeUpdateBench.moc"
