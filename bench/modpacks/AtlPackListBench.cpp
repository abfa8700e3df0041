/*
 * Both tests work on the same generated index, one in memory and one through the network code. The
 * first compares the best round of a bare parse with the best round of the pack list's reader. The
 * second serves the index from a local server, waits for the list model to load it, then times
 * each change on the filter model above it. Only the slowest of those steps is judged.
 */
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "FixtureSettings.h"
#include "NetTestFixture.h"
#include "modpacks/atlauncher/ATLPackFilterModel.h"
#include "modpacks/atlauncher/ATLPackIndex.h"
#include "modpacks/atlauncher/ATLPackListModel.h"
#include "modpacks/atlauncher/ATLauncherUrls.h"
#include "settings/INISettingsObject.h"

// The ATLauncher pack index of 1,500 packs (about 2 MB) read as the pack list reads it on the pool, against a plain
// QJsonDocument::fromJson of the same bytes with a loop over its entries, in the same run: at most 2 times
// that. A search keystroke and a sort change over the full list each take under 100 ms.
namespace {
constexpr int s_packs = 1500;
constexpr int s_rounds = 5;

QByteArray atlBenchIndex()
{
    // The fixed seed gives the same index on each run. Adding or reordering a draw changes the
    // values that follow it.
    QRandomGenerator random(1500);
    QJsonArray packs;
    for (int i = 0; i < s_packs; ++i) {
        QJsonArray versions;
        for (int v = 0; v < 8; ++v)
            versions.append(QJsonObject{{"version", QString("%1.%2.0").arg(i % 7).arg(v)},
                                        {"minecraft", QString("1.%1.%2").arg(7 + random.bounded(14)).arg(v % 3)}});
        QString description;
        // Each word takes 6 to 8 bytes with its space, so the descriptions make up about 1.4 MB of
        // the index.
        for (int w = 0; w < 120; ++w)
            description += QString("word%1 ").arg(random.bounded(1000));
        // Ids start at 1, positions may repeat, and every name contains "Sky". One pack in 20 is
        // private (75) and one in 50 is a system pack (30); 15 are both.
        packs.append(QJsonObject{{"id", i + 1},
                                 {"position", int(random.bounded(s_packs))},
                                 {"name", QString("Pack %1 Sky %2").arg(random.bounded(100000)).arg(i)},
                                 {"type", i % 20 == 0 ? "private" : "public"},
                                 {"system", i % 50 == 0},
                                 {"versions", versions},
                                 {"description", description}});
    }
    return QJsonDocument(packs).toJson(QJsonDocument::Compact);
}
}  // namespace

class AtlPackListBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void indexReadKeepsPaceWithPlainParse()
    {
        QByteArray index = atlBenchIndex();
        qInfo() << "index bytes:" << index.size();

        // -1 means no round has been timed yet. Keeping the minimum leaves out rounds slowed by
        // other work on the machine.
        qint64 plainBest = -1;
        qint64 modelBest = -1;
        int listed = 0;
        for (int round = 0; round < s_rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            const QJsonDocument document = QJsonDocument::fromJson(index);
            qint64 sum = 0;
            // Adding up the ids gives the loop a result that is used; for 1,500 packs it is
            // 1,125,750.
            for (const QJsonValue& value : document.array())
                sum += value.toObject().value("id").toInt();
            const qint64 plain = timer.nsecsElapsed();
            QVERIFY(sum > 0);

            timer.restart();
            // The parse is inside this time too, so the ratio sets whole read against whole read,
            // not just the extra work.
            listed = int(Atl::readListablePacks(QJsonDocument::fromJson(index)).size());
            const qint64 read = timer.nsecsElapsed();
            plainBest = plainBest < 0 ? plain : std::min(plainBest, plain);
            modelBest = modelBest < 0 ? read : std::min(modelBest, read);
        }
        QVERIFY(listed > 0);
        // With bests of 10 ms plain and 18 ms for the list, the ratio is 1.8 and passes; 21 ms
        // would fail.
        const double ratio = double(modelBest) / double(plainBest);
        qInfo().noquote() << QString("plain parse %1 ms, pack list %2 ms (%3 packs), ratio %4")
                                 .arg(plainBest / 1e6, 0, 'f', 2)
                                 .arg(modelBest / 1e6, 0, 'f', 2)
                                 .arg(listed)
                                 .arg(ratio, 0, 'f', 2);
        QVERIFY2(ratio <= 2.0, qPrintable(QString("ratio %1").arg(ratio)));
    }

    void searchAndSortStayUnder100Ms()
    {
        NetTestFixture net;
        QVERIFY(net.start());
        QTemporaryDir dir;
        const auto settings = fixtureSettings(dir.filePath("launcher.cfg"));
        ATLauncher::downloadUrlOverride.registerOn(*settings);
        // The address and the route are in place before the model's request, which is then
        // answered locally.
        ATLauncher::downloadUrlOverride.set(*settings, net.server()->url("/atl/").toString());
        net.server()->route("GET", "/atl/launcher/json/packsnew.json",
                            LoopbackHttpServer::Response::ok(atlBenchIndex()));
        Atl::ListModel model(*net.context(), settings.get());
        model.request();
        QVERIFY(QTest::qWaitFor([&] { return !model.activeRequest(); }, 30000));
        // The wait above ends when no request is active, whether or not it succeeded; rows show
        // that packs arrived.
        QVERIFY(model.rowCount() > 0);
        Atl::FilterModel filter;
        filter.setSourceModel(&model);
        filter.sort(0, Qt::DescendingOrder);

        QElapsedTimer timer;
        qint64 worst = 0;
        for (const char* term : {"s", "sk", "sky", "sky 1", "#42", ""}) {
            // Restarted for each term, so `worst` is the slowest single step and not a sum.
            timer.start();
            filter.setSearchTerm(QString::fromLatin1(term));
            // The proxy maps lazily: ask for rows as the view would.
            QVERIFY(filter.rowCount() >= 0);
            filter.index(0, 0).data();
            worst = std::max(worst, timer.elapsed());
        }
        for (auto sorting : {Atl::FilterModel::Name, Atl::FilterModel::GameVersion, Atl::FilterModel::Popularity}) {
            timer.start();
            filter.setSorting(sorting);
            // A search may match nothing and accepts zero rows, but a sort must leave some.
            QVERIFY(filter.rowCount() > 0);
            filter.index(0, 0).data();
            worst = std::max(worst, timer.elapsed());
        }
        qInfo() << "worst search or sort step:" << worst << "ms";
        QVERIFY2(worst < 100, qPrintable(QString("%1 ms").arg(worst)));
    }
};

QTEST_GUILESS_MAIN(AtlPackListBench)
#include "AtlPackListBench.moc"
