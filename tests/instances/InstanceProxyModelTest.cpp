/*
 * Writes instance folders to disk, loads them into a list and checks the names, order and icons
 * that the proxy model shows for them. makeInstances builds list and proxy from the fixture and
 * leaves the proxy sorted, and shownNames reads the rows back for comparison. Some checks expect a
 * row to find its place from the list's own changes, others call invalidate after a new sort mode,
 * launch time or group. The proxy points at the list and both are given the fixture's settings, so
 * cleanup releases them in that order.
 */
#include <QDir>
#include <QTest>
#include <memory>

#include "InstanceFixture.h"
#include "InstancesLoadedHere.h"
#include "TestRegistry.h"
#include "instances/BaseInstance.h"
#include "instances/IconList.h"
#include "instances/InstanceList.h"
#include "instances/InstanceProxyModel.h"
#include "settings/SettingsObject.h"
#include "tasks/DurableWrites.h"

class InstanceProxyModelTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<InstanceFixture> m_fixture;
    std::unique_ptr<InstanceList> m_list;
    std::unique_ptr<InstanceProxyModel> m_proxy;

    QStringList shownNames() const
    {
        QStringList names;
        for (int row = 0; row < m_proxy->rowCount(); ++row)
            names.append(m_proxy->index(row, 0).data().toString());
        return names;
    }

    // Instance folders are read in name order, so the folder names fix the list order.
    void makeInstances(const QList<QVariantMap>& instances)
    {
        // The number is not padded: in plain text order inst10 would come before inst2, so a set
        // of more than ten would no longer load in the order written.
        int n = 0;
        for (const QVariantMap& values : instances)
            m_fixture->makeInstance(QString("inst%1").arg(n++), values);
        m_list = std::make_unique<InstanceList>(m_fixture->globalSettings(), m_fixture->instancesPath());
        loadInstancesHere(*m_list);
        m_proxy = std::make_unique<InstanceProxyModel>(m_fixture->globalSettings(), nullptr);
        m_proxy->setSourceModel(m_list.get());
        // A sort filter proxy keeps source order until a column is sorted, and the later
        // invalidate calls sort again by this column.
        m_proxy->sort(0, Qt::AscendingOrder);
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<InstanceFixture>();
        // Name becomes the default, which is the mode of tests that set none and the value reset
        // goes back to.
        m_fixture->globalSettings()->registerSetting("InstSortMode", "Name");
    }

    void cleanup()
    {
        m_proxy.reset();
        m_list.reset();
        m_fixture.reset();
    }

    void namesSortNaturallyAndIgnoreCase()
    {
        // Digits count as a number, so A2 (2) comes before a10 (10), where a plain text comparison
        // would put a10 first.
        makeInstances({{{"name", "a10"}}, {{"name", "b"}}, {{"name", "A2"}}, {{"name", "Same"}}, {{"name", "same"}}});
        // Names equal but for case keep the list's order.
        QCOMPARE(shownNames(), (QStringList{"A2", "a10", "b", "Same", "same"}));
    }

    void lateRenameMovesTheInstance_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("first to last") << "inst0"
                                       << "zed" << QStringList{"b", "c9", "c10", "zed"};
        QTest::newRow("last to first") << "inst3"
                                       << "a" << QStringList{"a", "a1", "b", "c9"};
        // b becomes c11: 9 < 10 < 11 puts it last, while text order would place c11 ahead of c9.
        QTest::newRow("digits by value") << "inst1"
                                         << "c11" << QStringList{"a1", "c9", "c10", "c11"};
        QTest::newRow("same place") << "inst1"
                                    << "bb" << QStringList{"a1", "bb", "c9", "c10"};
    }
    void lateRenameMovesTheInstance()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QStringList, shown);
        makeInstances({{{"name", "a1"}}, {{"name", "b"}}, {{"name", "c9"}}, {{"name", "c10"}}});
        QCOMPARE(shownNames(), (QStringList{"a1", "b", "c9", "c10"}));
        // No invalidate follows at first: the change the list reports for the rename has to move
        // the row by itself.
        m_list->getInstanceById(id)->setName(name);
        QCOMPARE(shownNames(), shown);
        // A full sort afterwards agrees.
        m_proxy->invalidate();
        QCOMPARE(shownNames(), shown);
    }

    void changedSortModeAppliesOnTheNextSort()
    {
        makeInstances({{{"name", "a"}, {"lastLaunchTime", 1000}}, {{"name", "b"}, {"lastLaunchTime", 5000}}});
        QCOMPARE(shownNames(), (QStringList{"a", "b"}));
        m_fixture->globalSettings()->set("InstSortMode", "LastLaunch");
        m_proxy->invalidate();
        QCOMPARE(shownNames(), (QStringList{"b", "a"}));
        m_list->getInstanceById("inst0")->setLastLaunch(9000);
        m_proxy->invalidate();
        QCOMPARE(shownNames(), (QStringList{"a", "b"}));
        m_fixture->globalSettings()->reset("InstSortMode");
        m_proxy->invalidate();
        QCOMPARE(shownNames(), (QStringList{"a", "b"}));
        // Back in name mode, a rename is placed without a full sort: a turns into c and drops
        // behind b.
        m_list->getInstanceById("inst0")->setName("c");
        QCOMPARE(shownNames(), (QStringList{"b", "c"}));
    }

    void lastLaunchPutsTheMostRecentFirst()
    {
        // Neither list order (never, old, new) nor name order (new, never, old) matches the
        // expected result, and the instance without a launch time goes last.
        makeInstances({{{"name", "never"}},
                       {{"name", "old"}, {"lastLaunchTime", 1000}},
                       {{"name", "new"}, {"lastLaunchTime", 5000}}});
        m_fixture->globalSettings()->set("InstSortMode", "LastLaunch");
        m_proxy->invalidate();
        QCOMPARE(shownNames(), (QStringList{"new", "old", "never"}));
    }

    // Rows that come and go between sorts are placed by what they are now, not by what a row once held.
    void addedAndRemovedInstancesFindTheirPlace()
    {
        makeInstances({{{"name", "b"}}, {{"name", "d"}}});
        m_fixture->makeInstance("inst2", {{"name", "c"}});
        m_fixture->makeInstance("inst3", {{"name", "a"}});
        loadInstancesHere(*m_list);
        QCOMPARE(shownNames(), (QStringList{"a", "b", "c", "d"}));
        // Loading gave the instances settings of their own, written on the pool.
        QVERIFY(DurableWrites::waitForAll(10000));
        QVERIFY(QDir(m_fixture->instancesPath() + "/inst0").removeRecursively());
        // One load takes inst0 out and the next brings inst4 in, so the proxy sees a removal and
        // then an insertion, and bb must land between a and c.
        loadInstancesHere(*m_list);
        m_fixture->makeInstance("inst4", {{"name", "bb"}});
        loadInstancesHere(*m_list);
        QCOMPARE(shownNames(), (QStringList{"a", "bb", "c", "d"}));
        m_proxy->invalidate();
        QCOMPARE(shownNames(), (QStringList{"a", "bb", "c", "d"}));
    }

    void groupsComeBeforeNames()
    {
        makeInstances({{{"name", "a"}}, {{"name", "b"}}, {{"name", "c"}}});
        m_list->setInstanceGroup("inst0", "Zeta");
        m_list->setInstanceGroup("inst2", "Alpha");
        m_proxy->invalidate();
        // b has no group and comes first, then c in Alpha, then a in Zeta; names alone would give
        // a, b, c.
        QCOMPARE(shownNames(), (QStringList{"b", "c", "a"}));
    }

    void iconKeysBecomeIcons()
    {
        makeInstances({{{"name", "a"}, {"iconKey", "nothing-like-this"}}});
        const QModelIndex row = m_proxy->index(0, 0);
        QCOMPARE(row.data(Qt::DecorationRole).toString(), QString("nothing-like-this"));

        Q_INIT_RESOURCE(themeicons);
        QIcon::setThemeSearchPaths({":/icons"});
        QIcon::setThemeName("orvidex");
        IconList icons(IconList::builtInFolders(), m_fixture->dataPath() + "/icons");
        InstanceProxyModel withIcons(m_fixture->globalSettings(), &icons);
        withIcons.setSourceModel(m_list.get());
        const QVariant decoration = withIcons.index(0, 0).data(Qt::DecorationRole);
        QVERIFY(decoration.canConvert<QIcon>());
        // The key matches no icon, so the icon list falls back to the one named grass.
        QCOMPARE(decoration.value<QIcon>().name(), QString("grass"));
        QCOMPARE(withIcons.index(0, 0).data().toString(), QString("a"));
    }
};

QUILL_GUI_TEST(InstanceProxyModelTest)
#include "InstanceProxyModelTest.moc"
