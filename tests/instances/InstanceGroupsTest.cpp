/*
 * Runs the instance list's groups against real group files: what a load takes from
 * instgroups.json, what a change writes to it and what becomes of a file that cannot be used. Most
 * tests change groups through the list and then compare both its answers and the JSON on disk.
 * Saves land on a pool, so the helpers that look at the file first wait for pending writes. Tests
 * that need only instance folders share m_fixture and m_list through loadedList(), and cleanup()
 * drops both after each test. Tests that must place a group file before the list exists build a
 * fixture of their own.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "HeldDurableSync.h"
#include "InstanceFixture.h"
#include "InstancesLoadedHere.h"
#include "TestRegistry.h"
#include "instances/InstanceList.h"
#include "tasks/DurableWrites.h"

namespace {
// Group file saves land on the pool.
bool groupFileExists(const QString& folder)
{
    // A save still on its way could create the file just after a look at the disk, so "no file"
    // means something only once pending writes have landed.
    DurableWrites::waitForAll(10000);
    return QFileInfo::exists(folder + "/instgroups.json");
}

// A file that is missing or cannot be opened reads as an empty array, the same as an empty file.
QByteArray readGroupFileBytes(const QString& folder)
{
    DurableWrites::waitForAll(10000);
    QFile file(folder + "/instgroups.json");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Bytes that do not parse give an empty object, so callers can chain value() calls without a
// check; a missing key then shows up as a failed compare.
QJsonObject readGroupFile(const QString& folder)
{
    return QJsonDocument::fromJson(readGroupFileBytes(folder)).object();
}

// A failed QVERIFY in here marks the test as failed but returns from this helper alone; the
// calling test goes on. The file is flushed and closed when the QFile goes out of scope, so a load
// right after the call sees all the data.
void writeGroupFile(const QString& folder, const QByteArray& data)
{
    QFile file(folder + "/instgroups.json");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// A group that is missing, or has no "instances" array, gives an empty list, because each step of
// the chain falls back to an empty value.
QStringList membersOf(const QJsonObject& file, const QString& group)
{
    QStringList ids;
    for (const QJsonValue& id : file.value("groups").toObject().value(group).toObject().value("instances").toArray())
        ids.append(id.toString());
    // The order of members in the file is not part of what is tested, so expected lists are
    // written in sorted order.
    ids.sort();
    return ids;
}
}  // namespace

class InstanceGroupsTest : public QObject
{
    Q_OBJECT
private:
    // Declared before m_list so that the list, which is built on the fixture's settings and
    // folder, is destroyed first.
    std::unique_ptr<InstanceFixture> m_fixture;
    std::unique_ptr<InstanceList> m_list;

    // Makes the instance folders before the list, so the first load finds them all. Call it once
    // per test: a second call would replace the fixture while the earlier list still stands on it.
    InstanceList& loadedList(const QStringList& ids)
    {
        m_fixture = std::make_unique<InstanceFixture>();
        for (const QString& id : ids)
            m_fixture->makeInstance(id);
        m_list = std::make_unique<InstanceList>(m_fixture->globalSettings(), m_fixture->instancesPath());
        loadInstancesHere(*m_list);
        return *m_list;
    }
    QString folder() const { return m_fixture->instancesPath(); }

private Q_SLOTS:
    // QtTest calls this after each test function, also after a failed one. The list goes before
    // the fixture whose settings and folder it was given.
    void cleanup()
    {
        m_list.reset();
        m_fixture.reset();
    }

    // The list is deliberately not loaded here. A save at this point would know nothing of the
    // groups on disk and could replace a file that nobody has read yet.
    void savingBeforeDiscoveryWritesNothing()
    {
        InstanceFixture fixture;
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        list.on_GroupStateChanged("G", true);
        QVERIFY(!groupFileExists(fixture.instancesPath()));
    }

    // A group file that comes after the folder had none (copied in with its instances) is read by the next scan,
    // and the next save keeps what it said.
    void aGroupFileThatComesLaterIsRead()
    {
        InstanceList& list = loadedList({"a"});
        QVERIFY(!groupFileExists(folder()));
        // The file names "b" before its folder exists; both are in place by the time of the second
        // load, which has to bring in the new row and the groups of both instances.
        writeGroupFile(folder(), R"({"formatVersion":"1","groups":{"G":{"hidden":false,"instances":["a","b"]}}})");
        m_fixture->makeInstance("b");
        loadInstancesHere(list);
        QCOMPARE(list.getInstanceGroup("a"), QString("G"));
        QCOMPARE(list.getInstanceGroup("b"), QString("G"));
        // Nothing was changed through the list, so the save is asked for directly; it must write
        // back both members it read.
        list.saveGroupList();
        QCOMPARE(membersOf(readGroupFile(folder()), "G"), (QStringList{"a", "b"}));
    }

    // The first call must change the row and write the file. The second sets the same group again
    // and must do neither, which shows in the removed file staying away and the signal count
    // staying at 1.
    void settingAGroupWritesTheFileOnce()
    {
        InstanceList& list = loadedList({"a", "b"});
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        list.setInstanceGroup("a", "G");
        QCOMPARE(changed.count(), 1);
        // Argument 2 of dataChanged is the list of roles. Naming just the group role tells views
        // that nothing else in the row needs refreshing.
        QCOMPARE(changed.first().at(2).value<QList<int>>(), QList<int>{InstanceList::GroupNameRole});
        const QJsonObject file = readGroupFile(folder());
        QCOMPARE(file.value("formatVersion"), QJsonValue("1"));
        QCOMPARE(membersOf(file, "G"), QStringList{"a"});
        QCOMPARE(file.value("groups").toObject().value("G").toObject().value("hidden"), QJsonValue(false));
        QVERIFY(!file.contains("ungrouped"));

        // The look also waits for pending writes, so no late save of the first change can bring
        // the file back after it is removed.
        QVERIFY(groupFileExists(folder()));
        QVERIFY(QFile::remove(folder() + "/instgroups.json"));
        list.setInstanceGroup("a", "G");
        QVERIFY(!groupFileExists(folder()));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(list.getInstanceGroup("a"), QString("G"));
        QCOMPARE(list.getGroups(), QStringList{"G"});
    }

    // The group file is written on the pool. A change saved while that
    // write is held there lands after it, whole, and a load meanwhile keeps the groups instead of reading the
    // older file.
    void aGroupChangeSavedDuringAWriteLandsLast()
    {
        InstanceList& list = loadedList({"a", "b"});
        // Clears writes left from loading before the hold is set up, so that what is held next is
        // the save of the group change.
        QVERIFY(DurableWrites::waitForAll(10000));
        HeldDurableSync hold(folder() + "/instgroups.json");
        QSignalSpy saved(&list, &InstanceList::groupsSaved);
        list.setInstanceGroup("a", "G");
        // The second change has to fall inside the first write, so the test goes on only when that
        // write has begun. Otherwise both changes could end up in one save and the order would not
        // be tested.
        QVERIFY(hold.waitForStart());
        list.setInstanceGroup("b", "H");
        // The file does not hold H yet at this point. Reading it now would lose the group of "b".
        list.loadGroupList();
        QCOMPARE(list.getInstanceGroup("b"), QString("H"));
        QCOMPARE(saved.count(), 0);
        QVERIFY(hold.landsOnceReleased(saved));
        const QJsonObject file = readGroupFile(folder());
        QCOMPARE(membersOf(file, "G"), QStringList{"a"});
        QCOMPARE(membersOf(file, "H"), QStringList{"b"});
    }

    // While the unreadable file cannot be kept aside (here: too big to copy), no save writes over it, not
    // even one asked for while the first was on its way; a later save keeps it aside once it can.
    void unusableFileIsNeverOverwrittenWhileItCannotBeKeptAside()
    {
        InstanceFixture fixture;
        fixture.makeInstance("a");
        // The object is never closed and is followed by 5 << 20 = 5242880 spaces, so the file is
        // both broken JSON and too big to be kept aside.
        const QByteArray huge = R"({"formatVersion": "1", "groups": {)" + QByteArray(5 << 20, ' ');
        writeGroupFile(fixture.instancesPath(), huge);
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        // QtTest fails a test whose expected message never comes, so this also checks that the
        // message is logged. It has to be set up before the load that causes it.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Failed to parse instance group file.*"));
        loadInstancesHere(list);
        QSignalSpy saved(&list, &InstanceList::groupsSaved);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Not saving the instance groups.*"));
        list.setInstanceGroup("a", "First");
        list.setInstanceGroup("a", "Second");
        // Waits on the spy's content rather than with saved.wait(), which needs a new signal and
        // would time out if the save had already been reported.
        QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty(), 10000);
        QCOMPARE(saved.last().first().toBool(), false);
        QCOMPARE(readGroupFileBytes(fixture.instancesPath()), huge);

        // Just as broken but small, so this one can be copied aside and the next save may go
        // through.
        const QByteArray broken = R"({"formatVersion": "1", "groups": {)";
        writeGroupFile(fixture.instancesPath(), broken);
        // Drops the failed saves from the spy, so the wait and the result below belong to the
        // third change.
        saved.clear();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("The unreadable instance group file was kept as.*"));
        list.setInstanceGroup("a", "Third");
        QVERIFY(saved.wait(10000));
        QCOMPARE(saved.last().first().toBool(), true);
        QFile kept(fixture.instancesPath() + "/instgroups.json.broken");
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), broken);
        QCOMPARE(membersOf(readGroupFile(fixture.instancesPath()), "Third"), QStringList{"a"});
    }

    // An id without a row must not create the group either; otherwise an empty section would
    // appear in the list.
    void groupOfAnUnknownInstanceIsIgnored()
    {
        InstanceList& list = loadedList({"a"});
        list.setInstanceGroup("nope", "G");
        QVERIFY(list.getGroups().isEmpty());
        QCOMPARE(list.getInstanceGroup("nope"), QString());
    }

    // G starts with a and b and is collapsed. When a leaves, b still holds the group and its
    // state; when b moves to H, G has no member left and its collapsed state must go too, so a
    // later group of that name starts expanded.
    void lastMemberLeavingForgetsTheCollapsedGroup()
    {
        InstanceList& list = loadedList({"a", "b"});
        list.setInstanceGroup("a", "G");
        list.setInstanceGroup("b", "G");
        list.on_GroupStateChanged("G", true);
        list.setInstanceGroup("a", "");
        QVERIFY(list.isGroupCollapsed("G"));
        list.setInstanceGroup("b", "H");
        QCOMPARE(list.getGroups(), QStringList{"H"});
        QVERIFY(!list.isGroupCollapsed("G"));
        QCOMPARE(list.getInstanceGroup("a"), QString());
    }

    // Old (a, b) is collapsed and New (c) is expanded. After the rename New holds all three and
    // takes over the collapsed state of Old, in memory and in the file.
    void renamingACollapsedGroupOntoAnotherMerges()
    {
        InstanceList& list = loadedList({"a", "b", "c"});
        list.setInstanceGroup("a", "Old");
        list.setInstanceGroup("b", "Old");
        list.setInstanceGroup("c", "New");
        list.on_GroupStateChanged("Old", true);
        list.renameGroup("Old", "New");
        QCOMPARE(list.getGroups(), QStringList{"New"});
        QVERIFY(list.isGroupCollapsed("New"));
        QVERIFY(!list.isGroupCollapsed("Old"));
        const QJsonObject file = readGroupFile(folder());
        QCOMPARE(membersOf(file, "New"), (QStringList{"a", "b", "c"}));
        QCOMPARE(file.value("groups").toObject().value("New").toObject().value("hidden"), QJsonValue(true));
    }

    void deletingGroups()
    {
        InstanceList& list = loadedList({"a", "b"});
        list.setInstanceGroup("a", "G");
        list.setInstanceGroup("b", "G");
        QVERIFY(groupFileExists(folder()));
        // With the file gone, a save is visible as its return. Deleting a group without members
        // changes nothing and so must not write.
        QVERIFY(QFile::remove(folder() + "/instgroups.json"));
        list.deleteGroup("Empty");
        QVERIFY(!groupFileExists(folder()));

        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        list.deleteGroup("G");
        // One signal for each member that lost its group, here a and b.
        QCOMPARE(changed.count(), 2);
        QVERIFY(list.getGroups().isEmpty());
        QCOMPARE(list.getInstanceGroup("a"), QString());
        QVERIFY(readGroupFile(folder()).value("groups").toObject().isEmpty());
    }

    void groupsAreReadBackByAnotherList()
    {
        InstanceList& list = loadedList({"a", "b", "c"});
        list.setInstanceGroup("a", "G");
        list.setInstanceGroup("b", "H");
        list.on_GroupStateChanged("H", true);
        // The empty name stands for the section of instances without a group; its state is saved
        // under "ungrouped", not among the groups.
        list.on_GroupStateChanged("", true);
        // Reading the file also waits for the saves, so the second list below loads the finished
        // file.
        QCOMPARE(readGroupFile(folder()).value("ungrouped").toObject().value("hidden"), QJsonValue(true));

        InstanceList second(m_fixture->globalSettings(), folder());
        loadInstancesHere(second);
        QCOMPARE(second.getInstanceGroup("a"), QString("G"));
        QCOMPARE(second.getInstanceGroup("b"), QString("H"));
        QCOMPARE(second.getInstanceGroup("c"), QString());
        QCOMPARE(second.getGroups(), (QStringList{"G", "H"}));
        QVERIFY(second.isGroupCollapsed("H"));
        QVERIFY(second.isGroupCollapsed(""));
        QVERIFY(!second.isGroupCollapsed("G"));

        // Expanded is the default for the ungrouped section, so its key is left out instead of
        // being written as false.
        second.on_GroupStateChanged("", false);
        QVERIFY(!readGroupFile(folder()).contains("ungrouped"));
    }

    // The list writes the version as the string "1", but a file with the number 1 is read as well.
    // A group without "hidden" counts as expanded.
    void readerAcceptsTheNumberOne()
    {
        InstanceFixture fixture;
        fixture.makeInstance("a");
        writeGroupFile(fixture.instancesPath(), R"({"formatVersion": 1, "groups": {"G": {"instances": ["a"]}}})");
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        QCOMPARE(list.getInstanceGroup("a"), QString("G"));
        QVERIFY(!list.isGroupCollapsed("G"));
    }

    // One bad entry costs only itself: the group with a proper list still loads with its state.
    // "NoList" is dropped whole, so its hidden flag is not remembered either.
    void badGroupEntriesAreSkippedWithAWarning()
    {
        InstanceFixture fixture;
        fixture.makeInstance("a");
        fixture.makeInstance("b");
        writeGroupFile(fixture.instancesPath(), R"({"formatVersion": "1", "groups": {
            "": {"instances": ["b"]}, "Str": "x", "NoList": {"hidden": true}, "Good": {"hidden": true, "instances": ["a"]}}})");
        QTest::ignoreMessage(QtWarningMsg, "Redundant empty group found");
        QTest::ignoreMessage(QtWarningMsg, "Group 'Str' in the group list should be an object");
        QTest::ignoreMessage(
            QtWarningMsg,
            "Group 'NoList' in the group list is invalid. It should contain an array called 'instances'.");
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        QCOMPARE(list.getGroups(), QStringList{"Good"});
        QCOMPARE(list.getInstanceGroup("a"), QString("Good"));
        QVERIFY(list.isGroupCollapsed("Good"));
        QVERIFY(!list.isGroupCollapsed("NoList"));
    }

    void unusableFileIsKeptAsideBeforeItIsReplaced_data()
    {
        QTest::addColumn<QByteArray>("content");
        // An int rather than a QtMsgType, so that -1 can mean that no message is expected, as for
        // the newer format.
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("message");
        QTest::newRow("newer format") << QByteArray(R"({"formatVersion": "2", "groups": {"G": {"instances": ["a"]}}})")
                                      << -1 << QString();
        QTest::newRow("bad JSON") << QByteArray(R"({"formatVersion": "1", "groups": {)") << int(QtCriticalMsg)
                                  << "Failed to parse instance group file: .* at offset \\d+";
        QTest::newRow("root not an object")
            << QByteArray("[1, 2]") << int(QtWarningMsg) << "Invalid group file. Root entry should be an object.";
        QTest::newRow("groups not an object")
            << QByteArray(R"({"formatVersion": "1", "groups": []})") << int(QtWarningMsg)
            << "Invalid group list JSON: 'groups' should be an object.";
    }
    // Works in two steps. Loading must leave the unusable file exactly as it was, and the first
    // change after that must copy it to instgroups.json.broken before the new groups take its
    // place, so nothing the user had is lost.
    void unusableFileIsKeptAsideBeforeItIsReplaced()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, level);
        QFETCH(QString, message);
        InstanceFixture fixture;
        fixture.makeInstance("a");
        writeGroupFile(fixture.instancesPath(), content);
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        if (level >= 0)
            QTest::ignoreMessage(QtMsgType(level), QRegularExpression(message));
        loadInstancesHere(list);
        QVERIFY(list.getGroups().isEmpty());
        QCOMPARE(readGroupFileBytes(fixture.instancesPath()), content);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("The unreadable instance group file was kept as.*"));
        list.setInstanceGroup("a", "Mine");
        QVERIFY(DurableWrites::waitForAll(10000));
        QFile kept(fixture.instancesPath() + "/instgroups.json.broken");
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
        QCOMPARE(membersOf(readGroupFile(fixture.instancesPath()), "Mine"), QStringList{"a"});
    }

    // A file with another version must not be marked as read. Once a version 1 file takes its
    // place, the next load has to pick up its groups, also for the instance that came with it.
    void fileOfAnotherVersionIsReadAgainAtTheNextLoad()
    {
        InstanceFixture fixture;
        fixture.makeInstance("a");
        writeGroupFile(fixture.instancesPath(), R"({"formatVersion": "2", "groups": {}})");
        InstanceList list(fixture.globalSettings(), fixture.instancesPath());
        loadInstancesHere(list);
        writeGroupFile(fixture.instancesPath(),
                       R"({"formatVersion": "1", "groups": {"G": {"instances": ["a", "b"]}}})");
        fixture.makeInstance("b");
        loadInstancesHere(list);
        QCOMPARE(list.getInstanceGroup("b"), QString("G"));
    }

    void vanishedInstanceIsDroppedFromTheFile()
    {
        InstanceList& list = loadedList({"a", "b"});
        list.setInstanceGroup("a", "G");
        list.setInstanceGroup("b", "G");
        // Loading gave the instances settings of their own, written on the pool.
        QVERIFY(DurableWrites::waitForAll(10000));
        QVERIFY(QDir(folder() + "/b").removeRecursively());
        loadInstancesHere(list);
        // X has no members and is not collapsed, so this adds nothing of its own; the file read
        // after it must list "a" alone.
        list.on_GroupStateChanged("X", false);
        QCOMPARE(membersOf(readGroupFile(folder()), "G"), QStringList{"a"});
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file; without
// it the meta-object code of the class would not be built in.
QUILL_TEST(InstanceGroupsTest)
#include "InstanceGroupsTest.moc"
