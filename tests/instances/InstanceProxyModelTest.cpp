#include <QTest>
#include <memory>

#include "InstanceFixture.h"
#include "TestRegistry.h"
#include "instances/BaseInstance.h"
#include "instances/IconList.h"
#include "instances/InstanceList.h"
#include "instances/InstanceProxyModel.h"
#include "settings/SettingsObject.h"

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
        int n = 0;
        for (const QVariantMap& values : instances)
            m_fixture->makeInstance(QString("inst%1").arg(n++), values);
        m_list = std::make_unique<InstanceList>(m_fixture->globalSettings(), m_fixture->instancesPath());
        m_list->loadList();
        m_proxy = std::make_unique<InstanceProxyModel>(m_fixture->globalSettings(), nullptr);
        m_proxy->setSourceModel(m_list.get());
        m_proxy->sort(0, Qt::AscendingOrder);
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<InstanceFixture>();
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
        makeInstances({{{"name", "a10"}}, {{"name", "b"}}, {{"name", "A2"}}, {{"name", "Same"}}, {{"name", "same"}}});
        // Names equal but for case keep the list's order.
        QCOMPARE(shownNames(), (QStringList{"A2", "a10", "b", "Same", "same"}));
    }

    void lastLaunchPutsTheMostRecentFirst()
    {
        makeInstances({{{"name", "never"}},
                       {{"name", "old"}, {"lastLaunchTime", 1000}},
                       {{"name", "new"}, {"lastLaunchTime", 5000}}});
        m_fixture->globalSettings()->set("InstSortMode", "LastLaunch");
        m_proxy->invalidate();
        QCOMPARE(shownNames(), (QStringList{"new", "old", "never"}));
    }

    void groupsComeBeforeNames()
    {
        makeInstances({{{"name", "a"}}, {{"name", "b"}}, {{"name", "c"}}});
        m_list->setInstanceGroup("inst0", "Zeta");
        m_list->setInstanceGroup("inst2", "Alpha");
        m_proxy->invalidate();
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
        QCOMPARE(decoration.value<QIcon>().name(), QString("grass"));
        QCOMPARE(withIcons.index(0, 0).data().toString(), QString("a"));
    }
};

QUILL_GUI_TEST(InstanceProxyModelTest)
#include "InstanceProxyModelTest.moc"
