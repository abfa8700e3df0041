#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "FolderSnapshot.h"
#include "ImmutableFolder.h"
#include "InstanceFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "filesystem/FileOperations.h"
#include "instances/InstanceList.h"
#include "instances/OldFilesAside.h"
#include "instances/StagedOverlay.h"

// An update's staged folder laid over its instance: all of the new version, or the instance byte for byte as it
// was; and what an update set aside comes back after a run that ended half-way.
class StagedOverlayTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_instance;
    QString m_staging;
    QString m_aside;
    QString m_outside;

    QString record() const { return m_aside + "/moves.json"; }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        const QString root = m_dir.path() + "/" + QTest::currentTestFunction() + "/" + QTest::currentDataTag();
        m_instance = root + "/instances/pack";
        m_staging = root + "/instances/.tmp/abc123";
        m_aside = root + "/instances/.old-files/abc123";
        m_outside = root + "/outside";
        writeFile(m_instance + "/instance.cfg", "name=Pack 1\n");
        writeFile(m_instance + "/ovx-pack.json", "old components");
        writeFile(m_instance + "/minecraft/options.txt", "the player's own options");
        writeFile(m_instance + "/minecraft/mods/kept.jar", "kept");
        writeFile(m_instance + "/minecraft/saves/w/level.dat", "world");
        writeFile(m_outside + "/shared.txt", "shared");

        writeFile(m_staging + "/instance.cfg", "name=Pack 2\n");
        writeFile(m_staging + "/ovx-pack.json", "new components");
        writeFile(m_staging + "/minecraft/options.txt", "the pack's options");
        writeFile(m_staging + "/minecraft/mods/new.jar", "new");
        writeFile(m_staging + "/minecraft/config/new/b.cfg", "b");
        writeFile(m_staging + "/minecraft/resourcepacks/r.zip", "r");
    }

    void aCommitThatFailsLeavesTheInstanceAsItWas_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<bool>("clash");
        QTest::newRow("a player's file where the new version has a folder") << "file for folder" << true;
        QTest::newRow("a link where the new version has a folder") << "link for folder" << true;
        QTest::newRow("a folder where the new version has a file") << "folder for file" << true;
        QTest::newRow("a write that fails half-way") << "locked folder" << false;
        QTest::newRow("no record can be kept") << "no record" << false;
    }
    void aCommitThatFailsLeavesTheInstanceAsItWas()
    {
        QFETCH(QString, obstacle);
        QFETCH(bool, clash);
        std::unique_ptr<ImmutableFolder> locked;
        if (obstacle == "file for folder") {
            writeFile(m_instance + "/minecraft/config/new", "mine");
        } else if (obstacle == "link for folder") {
            QVERIFY(QFile::link(m_outside, m_instance + "/minecraft/resourcepacks"));
        } else if (obstacle == "folder for file") {
            writeFile(m_instance + "/minecraft/mods/new.jar/inside.txt", "mine");
        } else if (obstacle == "locked folder") {
            // Every other entry may be written before this one fails.
            writeFile(m_instance + "/minecraft/config/new/a.cfg", "a");
            locked = std::make_unique<ImmutableFolder>(m_instance + "/minecraft/config/new");
            if (!locked->isImmutable())
                QSKIP("This file system cannot make a folder immutable");
        } else {
            writeFile(QFileInfo(m_aside).path(), "in the way");
        }
        const auto instanceBefore = folderSnapshot(m_instance);
        const auto outsideBefore = folderSnapshot(m_outside);

        const StagedOverlay::Result result = StagedOverlay::apply(m_staging, m_instance, m_aside);
        if (locked)
            locked->release();

        QVERIFY(!result.placed);
        QCOMPARE(result.clash, clash);
        QVERIFY(!result.problem.isEmpty());
        QCOMPARE(result.keptIn, QString());
        QCOMPARE(folderSnapshot(m_instance), instanceBefore);
        QCOMPARE(folderSnapshot(m_outside), outsideBefore);
        QVERIFY(!QFileInfo::exists(record()));
    }

    // Once the record is left, the next start takes the update back: a commit whose record cannot go is no
    // success. Where the old files cannot come back either, the record brings them back at the next start.
    void aCommitWhoseRecordCannotGoFails()
    {
        QVERIFY(QDir().mkpath(m_aside));
        const auto instanceBefore = folderSnapshot(m_instance);
        ImmutableFolder locked(m_aside, ImmutableFolder::Lock::Removals);
        if (!locked.isImmutable())
            QSKIP("This file system cannot make a folder append-only");

        const StagedOverlay::Result result = StagedOverlay::apply(m_staging, m_instance, m_aside);
        locked.release();

        QVERIFY(!result.placed);
        QVERIFY(!result.problem.isEmpty());
        QCOMPARE(result.keptIn, m_aside);
        OldFilesAside::recover(QFileInfo(m_aside).path(), QFileInfo(m_instance).path());
        QCOMPARE(folderSnapshot(m_instance), instanceBefore);
        QVERIFY(!QFileInfo::exists(m_aside));
    }

    void aCommitReplacesEntriesAndSetsTheOldOnesAside()
    {
        // A link the player made to a file: replaced as a link, what it leads to stays.
        QVERIFY(QFile::link(m_outside + "/shared.txt", m_instance + "/minecraft/mods/new.jar"));
        const auto outsideBefore = folderSnapshot(m_outside);

        const StagedOverlay::Result result = StagedOverlay::apply(m_staging, m_instance, m_aside);

        QVERIFY2(result.placed, qPrintable(result.problem));
        QCOMPARE(readFile(m_instance + "/instance.cfg"), QByteArray("name=Pack 2\n"));
        QCOMPARE(readFile(m_instance + "/ovx-pack.json"), QByteArray("new components"));
        QCOMPARE(readFile(m_instance + "/minecraft/options.txt"), QByteArray("the pack's options"));
        QCOMPARE(readFile(m_instance + "/minecraft/mods/new.jar"), QByteArray("new"));
        QVERIFY(!QFileInfo(m_instance + "/minecraft/mods/new.jar").isSymLink());
        QCOMPARE(readFile(m_instance + "/minecraft/config/new/b.cfg"), QByteArray("b"));
        QCOMPARE(readFile(m_instance + "/minecraft/mods/kept.jar"), QByteArray("kept"));
        QCOMPARE(readFile(m_instance + "/minecraft/saves/w/level.dat"), QByteArray("world"));
        QCOMPARE(folderSnapshot(m_outside), outsideBefore);
        // Final: no record, so nothing of it is undone at the next start.
        QVERIFY(!QFileInfo::exists(record()));
        QStringList setAside;
        for (const QString& name : QDir(m_aside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
            setAside << readFile(m_aside + "/" + name);
        setAside.sort();
        QCOMPARE(setAside.size(), 4);
    }

    // A run that ended half-way (a crash, a kill) leaves its record; the next start undoes what it names.
    void whatARecordNamesComesBackAtTheNextStart_data()
    {
        QTest::addColumn<QString>("leftover");
        QTest::addColumn<bool>("instanceRestored");
        QTest::addColumn<bool>("asideKept");
        QTest::newRow("old files set aside, then cut short") << "set aside" << true << false;
        QTest::newRow("cut short in the middle of the commit") << "mid commit" << true << false;
        QTest::newRow("a committed update's old files") << "committed" << false << false;
        QTest::newRow("a record naming a file elsewhere") << "elsewhere" << false << true;
        QTest::newRow("a record that cannot be read") << "unreadable" << false << true;
    }
    void whatARecordNamesComesBackAtTheNextStart()
    {
        QFETCH(QString, leftover);
        QFETCH(bool, instanceRestored);
        QFETCH(bool, asideKept);
        const auto instanceBefore = folderSnapshot(m_instance);
        const QString instances = QFileInfo(m_instance).absolutePath();
        InstanceFixture fixture;
        // Where the list of the run that stopped had its update keep them.
        m_aside = InstanceList(fixture.globalSettings(), instances).getAsidePath();
        QVERIFY(!m_aside.isEmpty());
        const QList<OldFilesAside::OldFile> oldFiles{{m_instance, m_instance + "/minecraft/mods/kept.jar"},
                                                     {m_instance, m_instance + "/minecraft/options.txt"}};
        if (leftover == "set aside") {
            QVERIFY(OldFilesAside::setAside(oldFiles, m_aside).ok);
        } else if (leftover == "mid commit") {
            const OldFilesAside::Outcome outcome = OldFilesAside::setAside(oldFiles, m_aside);
            QVERIFY(outcome.ok);
            // The new version's files half in: one added, the record naming one more not written yet.
            writeFile(m_instance + "/minecraft/options.txt", "the pack's options");
            QVERIFY(OldFilesAside::writeRecord(
                m_aside, outcome.moved + QList<OldFilesAside::Move>{{m_instance + "/minecraft/options.txt", {}},
                                                                    {m_instance + "/minecraft/mods/later.jar", {}}}));
        } else if (leftover == "committed") {
            writeFile(m_aside + "/0", "an old file");
        } else if (leftover == "elsewhere") {
            writeFile(m_outside + "/victim.txt", "outside");
            QVERIFY(OldFilesAside::writeRecord(m_aside, {{m_outside + "/victim.txt", {}}}));
        } else {
            writeFile(record(), "{ not a record");
        }
        const bool changed = leftover == "set aside" || leftover == "mid commit";
        QCOMPARE(folderSnapshot(m_instance) == instanceBefore, !changed);
        const auto outsideBefore = folderSnapshot(m_outside);

        // The next start deletes the staging area whole; the list settles the rest before its first look.
        QVERIFY(FS::deletePath(instances + "/.tmp"));
        InstanceList list(fixture.globalSettings(), instances);
        list.loadList();

        QCOMPARE(folderSnapshot(m_instance) == instanceBefore, instanceRestored || !changed);
        QCOMPARE(folderSnapshot(m_outside), outsideBefore);
        QCOMPARE(QFileInfo::exists(m_aside), asideKept);
        QCOMPARE(list.count(), 1);
    }
};

QUILL_TEST(StagedOverlayTest)
#include "StagedOverlayTest.moc"
