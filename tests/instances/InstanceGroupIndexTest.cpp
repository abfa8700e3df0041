#include <QTest>

#include "TestRegistry.h"
#include "instances/InstanceGroups.h"

// The group index on its own, without a list or a file: how members move and when a group goes.
class InstanceGroupIndexTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void membersMoveAndEmptyGroupsGo()
    {
        InstanceGroups groups{QString()};
        QVERIFY(groups.setGroup("a", "Mods"));
        QVERIFY(!groups.setGroup("a", "Mods"));
        groups.setCollapsed("Mods", true);
        QVERIFY(groups.setGroup("b", "Mods"));
        QVERIFY(groups.setGroup("a", "Vanilla"));
        QCOMPARE(groups.names(), (QStringList{"Mods", "Vanilla"}));
        QVERIFY(groups.isCollapsed("Mods"));

        // Setting the same group twice counted one member, so the last one leaving ends the group.
        groups.remove("b");
        QCOMPARE(groups.names(), QStringList{"Vanilla"});
        QVERIFY(!groups.isCollapsed("Mods"));
        QCOMPARE(groups.groupOf("b"), QString());
        QCOMPARE(groups.groupOf("a"), QString("Vanilla"));
    }

    void renameCarriesMembersAndSectionState()
    {
        InstanceGroups groups{QString()};
        groups.setGroup("a", "Old");
        groups.setGroup("b", "Old");
        groups.setCollapsed("Old", true);
        groups.renameGroup("Old", "New", {"a", "b"});
        QCOMPARE(groups.names(), QStringList{"New"});
        QVERIFY(groups.isCollapsed("New"));
        QVERIFY(!groups.isCollapsed("Old"));
        QCOMPARE(groups.groupOf("b"), QString("New"));

        groups.deleteGroup("New", {"a", "b"});
        QVERIFY(groups.names().isEmpty());
        QVERIFY(!groups.isCollapsed("New"));
        QCOMPARE(groups.groupOf("a"), QString());
    }
};

QUILL_TEST(InstanceGroupIndexTest)
#include "InstanceGroupIndexTest.moc"
