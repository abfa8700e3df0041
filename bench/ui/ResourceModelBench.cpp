#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPixmap>
#include <QPixmapCache>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>
#include <array>
#include <atomic>

#include "ModrinthFixtures.h"
#include "NetTestFixture.h"
#include "modplatform/modrinth/ModrinthAPI.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "net/BenchServerThread.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "support/DiskPhases.h"
#include "support/StallMeter.h"
#include "support/Turns.h"
#include "ui/resourcedownload/ResourceModel.h"

namespace {
constexpr int s_pages = 20;
constexpr int s_pageSize = 25;
constexpr int s_logos = 300;

// The plainest search model: offset, text and sort order.
class BenchResourceModel final : public ResourceDownload::ResourceModel
{
public:
    explicit BenchResourceModel(const Net::Context& net) : ResourceModel(new ModrinthAPI(net), net) {}
    QString metaEntryBase() const override { return "ModrinthPacks"; }
    ResourceAPI::SearchArgs createSearchArguments() override
    {
        return basicSearchArguments(ModPlatform::ResourceType::Mod);
    }
    ResourceAPI::VersionSearchArgs createVersionsArguments(const QModelIndex& index) override
    {
        ResourceAPI::VersionSearchArgs args;
        args.pack = at(index.row());
        return args;
    }
    ResourceAPI::ProjectInfoArgs createInfoArguments(const QModelIndex& index) override { return {at(index.row())}; }
    void start() { searchWithTerm("bench", 0); }
};

// A PNG of noise whose size lies between 5 and 50 KiB.
QByteArray logo(int index)
{
    QRandomGenerator random(quint32(index + 1));
    const int side = 40 + (index * 7) % 80;
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, random.generate());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}
}  // namespace

// Twenty pages of 25 results scrolled in from a loopback Modrinth, with 300 distinct logos of 5-50 KiB,
// through the search model and the download cache, against plain Qt fetching the same pages and logos with
// the same six connections. The model may cost at most 1.3 times as much, make exactly 20 searches and one
// GET per logo, and never hold the event loop for 100 ms.
class ResourceModelBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scrollingInPagesAndLogos()
    {
        QList<QByteArray> logos;
        for (int i = 0; i < s_logos; ++i)
            logos.append(logo(i));
        BenchServerThread server;
        QString base;
        QString logoBase;
        auto searches = std::make_shared<std::atomic<int>>(0);
        auto logoGets = std::make_shared<std::atomic<int>>(0);
        QVERIFY(server.start([&](LoopbackHttpServer& http) {
            base = http.url("/v2").toString();
            logoBase = http.url("/logos/").toString();
            http.route("GET", "/v2/search", [searches, logoBase](const LoopbackHttpServer::Request& request) {
                ++*searches;
                const int offset = QUrlQuery(request.query).queryItemValue("offset").toInt();
                QJsonArray hits;
                for (int i = offset; i < offset + s_pageSize && i < s_pages * s_pageSize; ++i) {
                    QJsonObject hit = ModrinthFixtures::project(QString("p%1").arg(i), QString("s%1").arg(i),
                                                                QString("Project %1").arg(i));
                    hit["icon_url"] = QString("%1%2.png").arg(logoBase).arg(i % s_logos);
                    hits.append(hit);
                }
                return LoopbackHttpServer::Response::ok(
                    QJsonDocument(QJsonObject{{"hits", hits}, {"total_hits", s_pages * s_pageSize}})
                        .toJson(QJsonDocument::Compact));
            });
            for (int i = 0; i < s_logos; ++i)
                http.route("GET", QString("/logos/%1.png").arg(i), [logoGets, bytes = logos.at(i)](const auto&) {
                    ++*logoGets;
                    return LoopbackHttpServer::Response::ok(bytes);
                });
        }));
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);

        constexpr int rounds = 5;
        // Each round on a quiet and on a busy disk: the logos land in the download cache, on the disk.
        QTemporaryDir scratch;
        DiskPhases phases(scratch.path());
        std::array<QList<qint64>, 2> ours, plain, plainWithDuties;
        qint64 stall = 0;
        bool everyRoundRight = true;
        for (int round = 0; round < rounds; ++round) {
            phases.round(round, [&](bool busy) {
                // Each in turn goes first, once what the one before left (the logos' writeback, a removed
                // folder) is behind it.
                BenchTurns::inTurns(round, {[&] {
                                                *searches = 0;
                                                *logoGets = 0;
                                                ours[busy].append(timeModel(network, base, stall));
                                                everyRoundRight = everyRoundRight && ours[busy].last() > 0 &&
                                                                  searches->load() == s_pages &&
                                                                  logoGets->load() == s_logos;
                                            },
                                            [&] { plain[busy].append(timePlain(network, base, false)); },
                                            [&] { plainWithDuties[busy].append(timePlain(network, base, true)); }});
            });
        }
        QVERIFY(everyRoundRight);
        for (const bool busy : {false, true}) {
            if (ours[busy].isEmpty())
                continue;
            const qint64 model = median(ours[busy]), qt = median(plain[busy]),
                         qtWithDuties = median(plainWithDuties[busy]);
            qInfo().noquote() << QString(
                                     "%1 rows, %2 logos, %3, medians of %4 rounds: model %5 ms, plain Qt %6 ms "
                                     "(%7x); plain Qt that also checksums each logo and names it only when "
                                     "complete, as the cache does: %8 ms (%9x)")
                                     .arg(s_pages * s_pageSize)
                                     .arg(s_logos)
                                     .arg(DiskPhases::name(busy))
                                     .arg(rounds)
                                     .arg(model)
                                     .arg(qt)
                                     .arg(double(model) / double(qt), 0, 'f', 2)
                                     .arg(qtWithDuties)
                                     .arg(double(model) / double(qtWithDuties), 0, 'f', 2);
            QVERIFY2(double(model) <= double(qt) * 1.3, qPrintable(DiskPhases::name(busy)));
        }
        qInfo().noquote() << "longest event-loop stall of every round:" << stall << "ms";
        QVERIFY(stall < 100);
    }

private:
    // Milliseconds until every page is in and every logo is in the pixmap cache.
    static qint64 timeModel(QNetworkAccessManager& network, const QString& base, qint64& longestStall)
    {
        QPixmapCache::clear();
        QTemporaryDir dir;
        HttpMetaCache cache;
        cache.addBase("ModrinthPacks", dir.filePath("modrinth"));
        TestNetContext context;
        context.manager = &network;
        context.cache = &cache;
        context.apiHosts().setBase(Modrinth::apiServiceName, base);
        BenchResourceModel model(context);
        StallMeter stalls;
        stalls.start();
        QElapsedTimer timer;
        timer.start();
        QSet<QString> urls;
        int asked = 0;
        // What a list view does while it is scrolled: paint the new rows, then ask for more at the end.
        const auto paintNewRows = [&] {
            for (; asked < model.rowCount(); ++asked) {
                model.data(model.index(asked), Qt::DecorationRole);
                urls.insert(model.at(asked)->logoUrl);
            }
        };
        const auto allLogosIn = [&] {
            return std::all_of(urls.cbegin(), urls.cend(), [](const QString& url) {
                QPixmap pixmap;
                return QPixmapCache::find(url, &pixmap);
            });
        };
        // Driven by the model's own signals, so the measurement never sleeps between checks. Scrolling stops
        // at the 500th row.
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { loop.exit(1); });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &loop, [&] {
            // After the page's rows are in: the search job is still finishing, so ask on the next turn.
            QTimer::singleShot(0, &loop, [&] {
                paintNewRows();
                if (model.rowCount() < s_pages * s_pageSize && model.canFetchMore({}))
                    model.fetchMore({});
                else if (allLogosIn())
                    loop.quit();
            });
        });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &loop, [&] {
            if (model.rowCount() == s_pages * s_pageSize && allLogosIn())
                loop.quit();
        });
        deadline.start(30000);
        model.start();
        if (loop.exec() != 0)
            return -1;
        const qint64 elapsed = timer.elapsed();
        longestStall = std::max(longestStall, stalls.stop());
        return elapsed;
    }

    // The same pages one after another, in the same order as a scrolled view asks for them, and each page's new
    // logos six at a time as soon as the page is in (asked for before the next page), each written to a file (the model
    // keeps them in the download cache) and decoded into a pixmap. `cacheDuties` adds what the cache does for each
    // file besides: an MD5 of the body, and a file written under a temporary name that takes its own only when whole.
    static qint64 timePlain(QNetworkAccessManager& network, const QString& base, bool cacheDuties)
    {
        QTemporaryDir dir;
        QElapsedTimer timer;
        timer.start();
        QEventLoop loop;
        QStringList logoUrls;
        QByteArrayList md5s;
        int nextLogo = 0, runningLogos = 0, pagesIn = 0;
        std::function<void()> startLogos = [&] {
            while (runningLogos < 6 && nextLogo < logoUrls.size()) {
                ++runningLogos;
                QNetworkReply* reply = network.get(QNetworkRequest(QUrl(logoUrls.at(nextLogo++))));
                const QString path = dir.filePath(QString::number(nextLogo));
                QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply, path] {
                    const QByteArray bytes = reply->readAll();
                    QFile file(cacheDuties ? path + ".part" : path);
                    if (file.open(QIODevice::WriteOnly))
                        file.write(bytes);
                    file.close();
                    if (cacheDuties) {
                        md5s.append(QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
                        QFile::rename(path + ".part", path);
                    }
                    QPixmap pixmap;
                    pixmap.loadFromData(bytes);
                    reply->deleteLater();
                    --runningLogos;
                    if (pagesIn == s_pages && nextLogo == logoUrls.size() && runningLogos == 0)
                        loop.quit();
                    else
                        startLogos();
                });
            }
        };
        std::function<void()> getPage = [&] {
            const QUrl url(QString("%1/search?query=bench&offset=%2&limit=25").arg(base).arg(pagesIn * s_pageSize));
            QNetworkReply* reply = network.get(QNetworkRequest(url));
            QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
                const auto hits = QJsonDocument::fromJson(reply->readAll()).object().value("hits").toArray();
                reply->deleteLater();
                for (const auto& hit : hits) {
                    const QString logoUrl = hit.toObject().value("icon_url").toString();
                    if (!logoUrls.contains(logoUrl))
                        logoUrls.append(logoUrl);
                }
                // A view paints the new rows, asking for their logos, before it asks for the next page.
                startLogos();
                if (++pagesIn < s_pages)
                    getPage();
            });
        };
        getPage();
        loop.exec();
        return timer.elapsed();
    }
};

QTEST_MAIN(ResourceModelBench)
#include "ResourceModelBench.moc"
