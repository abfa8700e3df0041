/*
 * Trashes, undoes and deletes real instance folders through InstanceList, then checks the folders,
 * the groups, the shortcut files and the trash's own entries. The environment is pointed into one
 * temporary home before the first test and stays so for the whole run, while init and cleanup give
 * each test a new fixture, a new list and an empty trash. The list answers through callbacks,
 * which the helpers turn into a plain bool by running the event loop until the answer is there.
 * Tests that look at groups or instances after an undo load the list again first.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

#include "HeldDurableSync.h"
#include "InstanceFixture.h"
#include "InstancesLoadedHere.h"
#include "ScopedEnvironment.h"
#include "TestRegistry.h"
#include "instances/BaseInstance.h"
#include "instances/InstanceList.h"
#include "tasks/DurableWrites.h"

namespace {
// A failed open marks the test as failed but returns only from this helper, so the caller runs on.
// The content is flushed when the file object goes at the end.
void writeTrashTestFile(const QString& path, const QByteArray& content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// For /a/Pack.desktop this gives [{"name":"Pack","filePath":"/a/Pack.desktop","target":1}]. Paths
// go in unescaped, so they must hold no quote or backslash; no paths give an empty array.
QString shortcutsJson(const QStringList& paths)
{
    QStringList entries;
    for (const QString& path : paths)
        entries.append(QString(R"({"name":"%1","filePath":"%2","target":1})").arg(QFileInfo(path).baseName(), path));
    return "[" + entries.join(',') + "]";
}
}  // namespace

class InstanceTrashTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;
    ScopedEnvironment m_environment;
    std::unique_ptr<InstanceFixture> m_fixture;
    // Built over the fixture's settings and folder, so it is declared after the fixture and
    // destroyed before it.
    std::unique_ptr<InstanceList> m_list;

    QString trashFolder() const { return m_home.path() + "/data/Trash"; }
    // Resolved from XDG_DATA_HOME at each call, so it leads into the test's folder only once
    // initTestCase has run.
    QString applicationsFolder() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    }
    QString instancePath(const QString& id) const { return m_fixture->instancesPath() + "/" + id; }
    // The trash keeps one file in info for each item in it, so the count tells how many items were
    // trashed. A trash that does not exist yet gives an empty list.
    QStringList trashInfoEntries() const { return QDir(trashFolder() + "/info").entryList(QDir::Files | QDir::Hidden); }
    // Asks for the trash and waits for the answer.
    bool trash(const QString& id)
    {
        // Empty until the callback runs, which keeps "no answer yet" apart from "no". The returned
        // false covers both a refusal and a wait that ran out.
        std::optional<bool> inTrash;
        QObject receiver;
        m_list->trashInstance(id, &receiver, [&inTrash](bool went) { inTrash = went; });
        return QTest::qWaitFor([&] { return inTrash.has_value(); }, HeldDurableSync::waitMs) && *inTrash;
    }
    // Asks for the newest trashed instance back and waits for the answer.
    bool undo()
    {
        std::optional<bool> restored;
        QObject receiver;
        m_list->undoTrashInstance(&receiver, [&restored](bool back) { restored = back; });
        return QTest::qWaitFor([&] { return restored.has_value(); }, HeldDurableSync::waitMs) && *restored;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // The user's trash and applications folder go into the test's own folder.
        m_environment.set("HOME", QFile::encodeName(m_home.path()));
        m_environment.set("XDG_DATA_HOME", QFile::encodeName(m_home.path() + "/data"));
        QDir().mkpath(m_home.path() + "/data/applications");
    }

    void init()
    {
        m_fixture = std::make_unique<InstanceFixture>();
        m_fixture->makeInstance("Pack", {{"name", "Pack"}});
        writeTrashTestFile(instancePath("Pack") + "/.minecraft/options.txt", "opts");
        m_fixture->makeInstance("Other", {{"name", "Other"}});
        // The instances must be on disk before the list loads them, and loaded before they are
        // given groups.
        m_list = std::make_unique<InstanceList>(m_fixture->globalSettings(), m_fixture->instancesPath());
        loadInstancesHere(*m_list);
        m_list->setInstanceGroup("Pack", "Solo");
        m_list->setInstanceGroup("Other", "Shared");
        // Loading gave the instances settings of their own and the groups were saved, all on the pool.
        QVERIFY(DurableWrites::waitForAll(10000));
    }

    void cleanup()
    {
        m_list.reset();
        m_fixture.reset();
        // The home folder outlives each test: entries left in its trash would be counted by the
        // next one.
        QDir(trashFolder()).removeRecursively();
    }

    void trashThenUndoRestoresFolderGroupAndTrashEntry()
    {
        QVERIFY(!m_list->trashedSomething());
        QVERIFY(trash("Pack"));
        QVERIFY(m_list->trashedSomething());
        QVERIFY(!QFileInfo::exists(instancePath("Pack")));
        QCOMPARE(trashInfoEntries().size(), 1);
        // Its group had only this member and is gone with it.
        QVERIFY(!m_list->getGroups().contains("Solo"));

        // Watched only from here, so that signals sent by the trashing do not count for the undo.
        QSignalSpy changed(m_list.get(), &InstanceList::instancesChanged);
        QVERIFY(undo());
        QVERIFY(!m_list->trashedSomething());
        QVERIFY(changed.count() >= 1);
        QCOMPARE(trashInfoEntries(), QStringList());
        QCOMPARE(QDir(trashFolder() + "/files").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

        QFile options(instancePath("Pack") + "/.minecraft/options.txt");
        QVERIFY(options.open(QIODevice::ReadOnly));
        QCOMPARE(options.readAll(), QByteArray("opts"));
        loadInstancesHere(*m_list);
        QCOMPARE(m_list->getInstanceGroup("Pack"), QString("Solo"));
        QVERIFY(m_list->getGroups().contains("Solo"));
        QVERIFY(QFile::exists(m_fixture->instancesPath() + "/instgroups.json"));
    }

    // A setting changed just before the trash goes with the folder and comes back with an undo.
    void aSettingsWriteOnItsWayGoesWithTheFolder()
    {
        const QString config = instancePath("Pack") + "/instance.cfg";
        auto sync = std::make_unique<HeldDurableSync>(config);
        m_list->getInstanceById("Pack")->settings()->set("notes", "last words");
        QVERIFY(sync->waitForStart());

        // The trash helper would wait for an answer that cannot come while the sync is held, so
        // the request is made by hand and checked on both sides of the release.
        std::optional<bool> inTrash;
        QObject receiver;
        m_list->trashInstance("Pack", &receiver, [&inTrash](bool went) { inTrash = went; });
        // Runs the event loop for a moment, so that an answer given too early would show up in the
        // next check.
        QTest::qWait(50);
        QVERIFY(!inTrash.has_value());
        QVERIFY(QFileInfo::exists(instancePath("Pack")));

        sync->release();
        QVERIFY(QTest::qWaitFor([&] { return inTrash.has_value(); }, HeldDurableSync::waitMs));
        QVERIFY(*inTrash);
        QVERIFY(!QFileInfo::exists(instancePath("Pack")));
        sync.reset();

        QVERIFY(undo());
        QCOMPARE(m_fixture->configOnDisk("Pack").value("notes").toString(), QString("last words"));
    }

    // An instance that could not go to the trash keeps its group.
    void aFolderThatStaysKeepsItsGroup()
    {
        // A file where the trash's folders must be made.
        QDir().mkpath(m_home.path() + "/data");
        writeTrashTestFile(trashFolder(), "not a folder");
        QVERIFY(!trash("Pack"));
        // Must go before the next test: cleanup removes a folder there, not a plain file, and
        // nothing could be trashed while the file stands.
        QFile::remove(trashFolder());
        QVERIFY(QFileInfo::exists(instancePath("Pack")));
        QCOMPARE(m_list->getInstanceGroup("Pack"), QString("Solo"));
        QVERIFY(!m_list->trashedSomething());
    }

    // The answer is true also when there was nothing to bring back, so true alone does not prove
    // that an instance returned.
    void undoWithNothingTrashedSucceeds() { QVERIFY(undo()); }

    // The last one trashed comes back first: Pack goes, then Other, so the first undo brings Other
    // and the second Pack.
    void undoGoesBackwards()
    {
        QVERIFY(trash("Pack"));
        QVERIFY(trash("Other"));
        QVERIFY(undo());
        QVERIFY(QFileInfo::exists(instancePath("Other")));
        QVERIFY(!QFileInfo::exists(instancePath("Pack")));
        QVERIFY(undo());
        QVERIFY(QFileInfo::exists(instancePath("Pack")));
        QVERIFY(trashInfoEntries().isEmpty());
    }

    // The new folder holds the id "Pack" by the time of the undo, so the old one returns as
    // "Pack1". Its group follows it to the new id, and the newcomer gets none.
    void aFolderMadeMeanwhileKeepsItsName()
    {
        QVERIFY(trash("Pack"));
        m_fixture->makeInstance("Pack", {{"name", "New Pack"}});
        QVERIFY(undo());
        QCOMPARE(m_fixture->configOnDisk("Pack").value("name").toString(), QString("New Pack"));
        QCOMPARE(m_fixture->configOnDisk("Pack1").value("name").toString(), QString("Pack"));
        loadInstancesHere(*m_list);
        QCOMPARE(m_list->getInstanceGroup("Pack1"), QString("Solo"));
        QCOMPARE(m_list->getInstanceGroup("Pack"), QString());
    }

    void unknownInstancesAreLeftAlone()
    {
        QVERIFY(!trash("Nope"));
        m_list->deleteInstance("Nope");
        QVERIFY(!m_list->trashedSomething());
        QVERIFY(QFileInfo::exists(instancePath("Pack")));
        QCOMPARE(m_list->getInstanceGroup("Pack"), QString("Solo"));
    }

    void shortcutsGoToTheTrashAndComeBack()
    {
        const QString shortcut = applicationsFolder() + "/Pack.desktop";
        writeTrashTestFile(shortcut, "[Desktop Entry]\n");
        BaseInstance* pack = m_list->getInstanceById("Pack");
        pack->settings()->set("shortcuts", shortcutsJson({shortcut}));

        QVERIFY(trash("Pack"));
        QVERIFY(!QFileInfo::exists(shortcut));
        // One entry for the instance folder and one for its shortcut.
        QCOMPARE(trashInfoEntries().size(), 2);

        QVERIFY(undo());
        QVERIFY(QFileInfo(shortcut).isFile());
        QVERIFY(trashInfoEntries().isEmpty());
    }

    void deleteRemovesFolderAndOnlyItsOwnShortcutFiles()
    {
        const QString shortcut = applicationsFolder() + "/Pack.desktop";
        writeTrashTestFile(shortcut, "[Desktop Entry]\n");
        // A shortcut entry naming a file elsewhere comes from an edited settings file; that file stays.
        const QString foreign = m_fixture->dataPath() + "/precious.desktop";
        // It has the right extension and is listed in the settings, so only its place outside the
        // applications folder can spare it.
        writeTrashTestFile(foreign, "keep");
        BaseInstance* pack = m_list->getInstanceById("Pack");
        pack->settings()->set("shortcuts", shortcutsJson({shortcut, foreign}));

        // The instance is found by its uuid as well.
        QSignalSpy deleted(m_list.get(), &InstanceList::instanceDeleted);
        m_list->deleteInstance(pack->uuid());
        QVERIFY(deleted.wait(10000));
        // The signal carries the folder's id although the request named the uuid.
        QCOMPARE(deleted.first(), (QList<QVariant>{"Pack", true}));
        QVERIFY(!QFileInfo::exists(instancePath("Pack")));
        QVERIFY(!QFileInfo::exists(shortcut));
        QVERIFY(QFileInfo::exists(foreign));
        // A deletion is final: it leaves nothing for an undo to bring back.
        QVERIFY(!m_list->trashedSomething());
        QVERIFY(!m_list->getGroups().contains("Solo"));
        QVERIFY(m_list->getGroups().contains("Shared"));
    }
};

QUILL_TEST(InstanceTrashTest)
#include "InstanceTrashTest.moc"
