/*
 * Drives INISettingsObject against real files in a temporary directory and checks both what get
 * returns and what ends up on disk. A typical test puts a file in place with the IniFixtures
 * helpers, constructs the object, registers its settings, changes them, and reads the file back.
 * Saves are written on the pool, so the order of steps matters: the fixture helpers wait for
 * earlier saves to land before they touch a file, and other tests wait for the fileSaved signal.
 * Expected log messages are announced before the call that emits them.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

#include "FailingDurableSync.h"
#include "HeldDurableSync.h"
#include "IniFixtures.h"
#include "SettingSignals.h"
#include "TestRegistry.h"
#include "settings/INIFile.h"
#include "settings/INISettingsObject.h"
#include "settings/SettingsFiles.h"
#include "util/MainThreadCheck.h"

using IniFixtures::iniOnDisk;
using IniFixtures::readBytes;
using IniFixtures::writeBytes;
using IniFixtures::writeWithQSettings;

namespace {
// Marks a file so a test can tell whether anything rewrote it since.
const QByteArray untouchedMark = "[General]\nConfigVersion=1.3\nMarker=untouched\n";
}  // namespace

// Qt Test runs a slot that has a _data partner once for each row of that partner, and calls init
// before each run, so rows share no files.
class INISettingsObjectTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Gives the coming test an empty directory. m_path is only a name at this point: a test that
    // needs an existing file writes it itself, and the others start from the missing-file case.
    void init()
    {
        // Replacing the old QTemporaryDir destroys it, which also removes its directory with the
        // files of the previous test or row.
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_path = m_dir->filePath("quillmere-launcher.cfg");
    }

    // The first name in the list is the id a setting is written under; the later names are only
    // read. Here ModsDir=/m answers for CentralModsDir until the set, which stores /n under the id
    // and drops the synonym from the file.
    void synonymIsReadUntilTheFirstChange()
    {
        writeWithQSettings(m_path, {{"ConfigVersion", "1.3"}, {"ModsDir", "/m"}});
        INISettingsObject settings(m_path);
        settings.registerSetting(QStringList{"CentralModsDir", "ModsDir"}, "mods");
        QCOMPARE(settings.get("CentralModsDir"), QVariant("/m"));

        settings.set("CentralModsDir", "/n");
        const QVariantMap onDisk = iniOnDisk(m_path);
        QCOMPARE(onDisk.value("CentralModsDir"), QVariant("/n"));
        QVERIFY(!onDisk.contains("ModsDir"));
    }

    // With both names in the file, the id's /new is returned and the synonym's /old is ignored,
    // whatever their order in the file.
    void idWinsOverSynonym()
    {
        writeWithQSettings(m_path, {{"ConfigVersion", "1.3"}, {"ModsDir", "/old"}, {"CentralModsDir", "/new"}});
        INISettingsObject settings(m_path);
        settings.registerSetting(QStringList{"CentralModsDir", "ModsDir"}, "mods");
        QCOMPARE(settings.get("CentralModsDir"), QVariant("/new"));
    }

    // The default stands in for a key that is absent, not for one that is present with empty text,
    // so -Xss1M must not come back here.
    void emptyStoredTextIsAValue()
    {
        writeWithQSettings(m_path, {{"ConfigVersion", "1.3"}, {"JvmArgs", ""}});
        INISettingsObject settings(m_path);
        settings.registerSetting("JvmArgs", "-Xss1M");
        QCOMPARE(settings.get("JvmArgs"), QVariant(""));
    }

    void removalPathsDropEveryKey_data()
    {
        QTest::addColumn<bool>("byReset");
        QTest::newRow("reset") << true;
        QTest::newRow("invalid value") << false;
    }
    // Resetting a setting and setting it to an invalid QVariant have the same effect. Both must
    // remove the synonym as well as the id: if ModsDir=/m stayed behind, get would go on returning
    // /m instead of the default.
    void removalPathsDropEveryKey()
    {
        QFETCH(bool, byReset);
        writeWithQSettings(m_path, {{"ConfigVersion", "1.3"}, {"ModsDir", "/m"}, {"Other", "kept"}});
        INISettingsObject settings(m_path);
        settings.registerSetting(QStringList{"CentralModsDir", "ModsDir"}, "mods");
        if (byReset)
            settings.reset("CentralModsDir");
        else
            settings.set("CentralModsDir", QVariant());
        // Comparing the whole map shows two things at once: no key of the setting is left, not
        // even with an empty value, and the unrelated key Other is still there.
        QCOMPARE(iniOnDisk(m_path), (QVariantMap{{"ConfigVersion", "1.3"}, {"Other", "kept"}}));
        QCOMPARE(settings.get("CentralModsDir"), QVariant("mods"));
    }

    // Changes made between suspendSave and resumeSave touch only memory. Resuming writes their end
    // result in one go, and only if something changed.
    void suspendedChangesAreWrittenOnceAtResume()
    {
        INISettingsObject settings(m_path);
        settings.registerSetting("A", 0);
        settings.registerSetting("B", 0);
        settings.set("A", 1);
        // writeBytes first waits for the save of A=1 to land. Without that wait the save could
        // arrive later and replace the mark.
        QVERIFY(writeBytes(m_path, untouchedMark));

        settings.suspendSave();
        settings.set("A", 2);
        settings.set("B", 3);
        settings.reset("A");
        QCOMPARE(readBytes(m_path), untouchedMark);

        settings.resumeSave();
        // A was reset last, so it is missing, and B comes back as text because INI files carry no
        // number type. The mark's own Marker key is gone too: a save writes the map held in memory
        // and does not merge it with the file.
        QCOMPARE(iniOnDisk(m_path), (QVariantMap{{"B", "3"}, {"ConfigVersion", "1.3"}}));

        QVERIFY(writeBytes(m_path, untouchedMark));
        // Nothing changed since the last resume, so this call has nothing to write and the mark
        // survives.
        settings.resumeSave();
        QCOMPARE(readBytes(m_path), untouchedMark);
    }

    // A set that leaves the value as it was asks for no save. That holds for a value equal to the
    // default while nothing is stored (0 over 0) and for one equal to the stored value (5 over 5).
    void equalValueWritesNothing()
    {
        INISettingsObject settings(m_path);
        settings.registerSetting("A", 0);
        settings.set("A", 0);
        QVERIFY(!QFile::exists(m_path));

        settings.set("A", 5);
        // The first 5 is a real change and is saved. The mark goes on top once that save has
        // landed, so any further write would show.
        QVERIFY(writeBytes(m_path, untouchedMark));
        settings.set("A", 5);
        QCOMPARE(readBytes(m_path), untouchedMark);
    }

    // Keys that no registered setting claims are kept in memory from the load and written back
    // with each save. Dropping them would lose settings that another version put in the file.
    void unclaimedKeysSurviveSaves()
    {
        writeWithQSettings(m_path, {{"ConfigVersion", "1.3"}, {"FromANewerVersion", "x"}});
        INISettingsObject settings(m_path);
        settings.registerSetting("A", 0);
        settings.set("A", 1);
        QCOMPARE(iniOnDisk(m_path).value("FromANewerVersion"), QVariant("x"));
    }

    void oldFormatFileIsUpgradedByTheNextSave()
    {
        // This text has no section header and no ConfigVersion. Its values can be read straight
        // away, and the file stays as it is until a change causes a save.
        QVERIFY(writeBytes(m_path, "InstanceDir=instances\nJvmArgs=\"-Da=b;c\"\n"));
        INISettingsObject settings(m_path);
        settings.registerSetting("InstanceDir", "x");
        settings.registerSetting("MaxMemAlloc", 4096);
        QCOMPARE(settings.get("InstanceDir"), QVariant("instances"));
        settings.set("MaxMemAlloc", 2048);
        // The save writes the full current format: ConfigVersion is added, and JvmArgs is carried
        // over although nothing registered it. Its quotes belong to the file format and not to the
        // value, and the semicolon inside them is kept.
        QCOMPARE(iniOnDisk(m_path), (QVariantMap{{"ConfigVersion", "1.3"},
                                                 {"InstanceDir", "instances"},
                                                 {"JvmArgs", "-Da=b;c"},
                                                 {"MaxMemAlloc", "2048"}}));
    }

    // A reload takes over the keys the file has and leaves the others as they are in memory: A
    // goes from 1 to 2, while B, absent from the edited file, stays 1.
    void reloadMergesWithoutSaving()
    {
        writeWithQSettings(m_path, {{"ConfigVersion", "1.3"}, {"A", "1"}, {"B", "1"}});
        INISettingsObject settings(m_path);
        settings.registerSetting("A", 0);
        settings.registerSetting("B", 0);
        const QByteArray edited = "[General]\nConfigVersion=1.3\nA=2\n";
        QVERIFY(writeBytes(m_path, edited));

        SettingSignals announced(settings);
        QVERIFY(settings.reload());
        QCOMPARE(settings.get("A"), QVariant("2"));
        QCOMPARE(settings.get("B"), QVariant("1"));  // removed by the other program, kept in memory
        // A did change in memory, yet no change signal is sent for it, so code that relies on
        // signals does not learn of a reload.
        QCOMPARE(announced.changes.size(), 0);
        // A suspend and resume pair writes whatever save is pending. The file keeping its edited
        // bytes afterwards proves that the reload asked for none.
        settings.suspendSave();
        settings.resumeSave();  // the reload left no save pending
        QCOMPARE(readBytes(m_path), edited);
    }

    // A read made on another thread is merged like a reload, unless a change came after it began: that
    // change's save carried memory to the file, and the older read must not undo it.
    void readFromElsewhereYieldsToLaterChanges_data()
    {
        QTest::addColumn<bool>("changeAfterRead");
        // The expected types differ on purpose: a value merged from the file is text, while one
        // set in memory keeps the type it was given.
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("nothing changed since") << false << QVariant("2");
        QTest::newRow("changed since") << true << QVariant(7);
    }
    void readFromElsewhereYieldsToLaterChanges()
    {
        QFETCH(bool, changeAfterRead);
        QFETCH(QVariant, expected);
        writeWithQSettings(m_path, {{"ConfigVersion", "1.3"}, {"A", "1"}});
        INISettingsObject settings(m_path);
        settings.registerSetting("A", 0);
        QVERIFY(writeBytes(m_path, "[General]\nConfigVersion=1.3\nA=2\n"));
        // The count has to be taken before the read begins. A change made during or after the read
        // then raises the count above the mark, and reloadFrom can tell that the read is older
        // than memory.
        const quint64 mark = settings.changeCount();
        INIFile read;
        QVERIFY(read.loadFile(m_path));
        if (changeAfterRead) {
            QSignalSpy saved(&settings, &INISettingsObject::fileSaved);
            settings.set("A", 7);
            // Waiting for the save to finish leaves the count as the only sign of the later
            // change. The case of a save still under way is covered by
            // reloadWhileSavingKeepsTheNewerMap.
            QVERIFY(saved.wait(IniFixtures::landingWaitMs));
            QVERIFY(!settings.isSaving());
        }
        // The call returns true in both rows: passing over an outdated read is not a failure.
        QVERIFY(settings.reloadFrom(read, mark));
        QCOMPARE(settings.get("A"), expected);
    }

    // While saving is suspended, a reload still puts the file's value over a newer one in memory.
    // Memory holds 2 and the file 1 before the reload; afterwards both hold 1, and resuming does
    // not bring the 2 back.
    void reloadKeepsAPendingSave()
    {
        INISettingsObject settings(m_path);
        settings.registerSetting("A", 0);
        QSignalSpy saved(&settings, &INISettingsObject::fileSaved);
        settings.set("A", 1);
        // The 1 has to be on disk before saving is suspended, because the reload below reads it
        // from there.
        QVERIFY(saved.wait(IniFixtures::landingWaitMs));
        settings.suspendSave();
        settings.set("A", 2);
        QVERIFY(settings.reload());
        QCOMPARE(iniOnDisk(m_path).value("A"), QVariant("1"));
        settings.resumeSave();
        QCOMPARE(iniOnDisk(m_path).value("A"), QVariant("1"));  // the reload read the file's 1 back
        QCOMPARE(settings.get("A"), QVariant("1"));
    }

    // What the owner is told landed is on disk whole, and changes made meanwhile follow, none lost.
    void savesLandWholeAndNoChangeIsLost()
    {
        INISettingsObject settings(m_path);
        settings.registerSetting("A", 0);
        settings.registerSetting("Text", QString());
        QSignalSpy saved(&settings, &INISettingsObject::fileSaved);
        // Holds the sync step of saves to this path until release is called, which gives the test
        // a fixed point at which a save is under way.
        HeldDurableSync sync(m_path);
        settings.set("A", 1);
        // Without this wait the next changes could be made before the first save has reached its
        // sync, and the test would not cover changes during a save.
        QVERIFY(sync.waitForStart());
        QVERIFY(settings.isSaving());
        // While the first save is held on its way to disk.
        settings.set("Text", QString(64 * 1024, u'x'));
        settings.set("A", 2);
        // The file does not appear under its own name while its data is still being synced, so a
        // reader never meets a half-written first save.
        QVERIFY(!QFile::exists(m_path));
        sync.release();
        // One fileSaved is expected for each of the three changes. The macro keeps the event loop
        // running while it waits, so signals from saves finished on the pool can be delivered.
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 3, IniFixtures::landingWaitMs);
        QVERIFY(!settings.isSaving());
        // The signal's first argument says whether that save landed.
        for (const QList<QVariant>& told : saved)
            QCOMPARE(told.first().toBool(), true);
        INIFile onDisk;
        QVERIFY(onDisk.loadFile(m_path));
        QCOMPARE(onDisk.value("A"), QVariant("2"));
        // The 65,536 characters make a file that was cut short show up as a mismatch.
        QCOMPARE(onDisk.value("Text"), QVariant(QString(64 * 1024, u'x')));
    }

    // Another program's edit cannot undo a change of this one whose save is still on its way: that save
    // replaces the file.
    void reloadWhileSavingKeepsTheNewerMap()
    {
        INISettingsObject settings(m_path);
        settings.registerSetting("A", 0);
        HeldDurableSync sync(m_path);
        settings.set("A", 1);
        QVERIFY(sync.waitForStart());
        // Written with a plain QFile because writeBytes would first wait for the held save, which
        // cannot land before release is called further down.
        QFile edited(m_path);
        QVERIFY(edited.open(QIODevice::WriteOnly));
        edited.write("[General]\nConfigVersion=1.3\nA=5\n");
        edited.close();
        // The reload reports success but leaves memory alone: A is still the int 1 that was set,
        // not the text 5 from the file.
        QVERIFY(settings.reload());
        QCOMPARE(settings.get("A"), QVariant(1));
        // The held save now lands and replaces the other program's A=5.
        sync.release();
        QCOMPARE(iniOnDisk(m_path).value("A"), QVariant("1"));
    }

    // A save into a folder removed meanwhile fails and never brings the folder back.
    void saveIntoARemovedFolderFails()
    {
        const QString folder = m_dir->filePath("instance");
        QVERIFY(QDir().mkpath(folder));
        INISettingsObject settings(folder + "/instance.cfg");
        settings.registerSetting("A", 0);
        // The folder goes away only after the object was constructed, so it is the save, not the
        // load, that meets the missing folder.
        QVERIFY(QDir(folder).removeRecursively());
        QSignalSpy saved(&settings, &INISettingsObject::fileSaved);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^An access error occurred while saving INI file"));
        settings.set("A", 1);
        QVERIFY(saved.wait(IniFixtures::landingWaitMs));
        // A failed save still sends fileSaved, with false as its argument, so an owner waiting for
        // the signal is not left hanging.
        QCOMPARE(saved.first().first().toBool(), false);
        QVERIFY(!QFileInfo::exists(folder));
    }

    // A save that did not land is made again at the owner's flush or when saving resumes, not only at the next
    // change; after one that landed, neither writes anything.
    void failedSaveIsMadeAgain_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("byResume");
        QTest::newRow("flush after a failed save") << true << false;
        QTest::newRow("resume after a failed save") << true << true;
        QTest::newRow("flush after a landed save") << false << false;
        QTest::newRow("resume after a landed save") << false << true;
    }
    // The rows pair a failed or landed first save with the two ways to repeat it. Neither way
    // involves a new change, so a write can only come from the object remembering that its last
    // save failed.
    void failedSaveIsMadeAgain()
    {
        QFETCH(bool, fails);
        QFETCH(bool, byResume);
        INISettingsObject settings(m_path);
        settings.registerSetting("A", 0);
        QSignalSpy saved(&settings, &INISettingsObject::fileSaved);
        {
            // Syncs of the listed paths fail while this object lives. The inner scope ends before
            // the save is repeated, so the second attempt can succeed; with an empty list nothing
            // fails.
            FailingDurableSync sync(fails ? QStringList{m_path} : QStringList{});
            if (fails)
                QTest::ignoreMessage(QtCriticalMsg,
                                     QRegularExpression("^An access error occurred while saving INI file"));
            settings.set("A", 1);
            QVERIFY(saved.wait(IniFixtures::landingWaitMs));
        }
        QCOMPARE(saved.first().first().toBool(), !fails);
        // After a landed save the file already holds A=1, and a needless rewrite would look the
        // same. The mark makes such a rewrite visible.
        if (!fails)
            QVERIFY(writeBytes(m_path, untouchedMark));
        if (byResume) {
            settings.suspendSave();
            settings.resumeSave();
        } else {
            settings.retryFailedSave();
        }
        // The repeated save also runs on the pool, so it must have finished before the file is
        // judged.
        QVERIFY(DurableWrites::waitForAll(IniFixtures::landingWaitMs));
        if (fails)
            QCOMPARE(iniOnDisk(m_path).value("A"), QVariant("1"));
        else
            QCOMPARE(readBytes(m_path), untouchedMark);
    }

    // A missing file is no obstacle to constructing the object, but reload reports it by returning
    // false.
    void reloadOfAMissingFileFails()
    {
        INISettingsObject settings(m_path);
        settings.registerSetting("A", 0);
        QVERIFY(!settings.reload());
    }

    // Changing the path neither writes nor moves a file. It only decides where the next save goes,
    // so the new file appears with the first change and the old path stays unused.
    void setFilePathMovesLaterSaves()
    {
        INISettingsObject settings(m_path);
        settings.registerSetting("A", 0);
        const QString moved = m_dir->filePath("moved/instance.cfg");
        // A save does not create missing folders, so the target folder has to exist first.
        QVERIFY(QDir().mkpath(m_dir->filePath("moved")));
        settings.setFilePath(moved);
        QCOMPARE(settings.filePath(), moved);
        QVERIFY(!QFile::exists(moved));
        settings.set("A", 1);
        QCOMPARE(iniOnDisk(moved).value("A"), QVariant("1"));
        QVERIFY(!QFile::exists(m_path));
    }

    void olderSettingsFileIsCopiedOnce_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("loadedFrom");
        QTest::newRow("only orvidex") << QStringList{"orvidex.cfg"} << "orvidex.cfg";
        // Both older files exist, and the earlier one in the path list is taken.
        QTest::newRow("lundra before orvidex") << QStringList{"lundra.cfg", "orvidex.cfg"} << "lundra.cfg";
        QTest::newRow("current file wins")
            << QStringList{"quillmere-launcher.cfg", "lundra.cfg", "orvidex.cfg"} << "quillmere-launcher.cfg";
        QTest::newRow("nothing to copy") << QStringList{} << "";
    }
    // The first path is the current file and the others are older names in order of preference. If
    // the first is missing, the first older file that exists is copied to it, and the object works
    // on the copy.
    void olderSettingsFileIsCopiedOnce()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, loadedFrom);
        // Each file stores its own name under Origin, so the value read later tells which file it
        // came from.
        for (const QString& name : present)
            writeWithQSettings(m_dir->filePath(name), {{"ConfigVersion", "1.3"}, {"Origin", name}});
        const QStringList paths{m_path, m_dir->filePath("lundra.cfg"), m_dir->filePath("orvidex.cfg")};
        // As at the launcher's start, before any window: the copy is disk work.
        const MainThreadCheck::AllowedHere beforeAnyWindow;

        INISettingsObject settings(paths);
        settings.registerSetting("Origin", "");
        QCOMPARE(settings.filePath(), m_path);
        QCOMPARE(settings.get("Origin").toString(), loadedFrom);
        // The source is copied, not moved or changed: the files present before still hold their
        // own names.
        for (const QString& name : present)
            QCOMPARE(iniOnDisk(m_dir->filePath(name)).value("Origin").toString(), name);
        // The copy is made during construction, before any change. With nothing to copy, no file
        // is created.
        QCOMPARE(QFile::exists(m_path), !loadedFrom.isEmpty());

        // Once the current file exists, older files are never taken again.
        settings.set("Origin", "changed");
        writeWithQSettings(m_dir->filePath("orvidex.cfg"), {{"ConfigVersion", "1.3"}, {"Origin", "late"}});
        // The current file exists by now in all rows, even the one that began with no files,
        // because the set above saved it. The newer orvidex.cfg is therefore ignored.
        INISettingsObject again(paths);
        again.registerSetting("Origin", "");
        QCOMPARE(again.get("Origin"), QVariant("changed"));
    }

    // The copy's name alone stops every later copy: it takes its name only with its data on disk, and counts
    // once its folder holds the name on disk too.
    void olderSettingsFileCountsOnceOnDisk_data()
    {
        QTest::addColumn<bool>("folderSyncs");
        QTest::newRow("on disk") << true;
        QTest::newRow("its name cannot go to disk") << false;
    }
    void olderSettingsFileCountsOnceOnDisk()
    {
        QFETCH(bool, folderSyncs);
        const MainThreadCheck::AllowedHere beforeAnyWindow;
        const QString older = m_dir->filePath("orvidex.cfg");
        writeWithQSettings(older, {{"ConfigVersion", "1.3"}, {"Origin", "orvidex"}});
        const QByteArray bytes = readBytes(older);
        QStringList asked;
        // Stands in for the real folder sync. It records which folder it was asked about and
        // returns true only if the copy is already complete under its final name.
        const auto syncFolder = [&](const QString& folder) {
            asked << folder;
            // Whole by the time its name is vouched for.
            return readBytes(m_path) == bytes && folderSyncs;
        };

        const QString copiedFrom = SettingsFiles::copyOlderFile({m_path, older}, syncFolder);

        QCOMPARE(asked, QStringList{QFileInfo(m_path).absolutePath()});
        // If the folder cannot be synced, the empty result tells the caller that no copy counts
        // yet, although the complete file stays in place.
        QCOMPARE(copiedFrom, folderSyncs ? older : QString());
        QCOMPARE(readBytes(m_path), bytes);
        // Hidden files are listed too, so a temporary file left over from the copying would make
        // this fail.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"orvidex.cfg", "quillmere-launcher.cfg"}));
    }

    void unreadableFileIsKeptAside()
    {
        // The missing bracket after General makes this a format error. The whole file is then
        // rejected, so the default 4096 applies and not the 8192 further down.
        const QByteArray broken = "[General\nConfigVersion=1.3\nMaxMemAlloc=8192\n";
        QVERIFY(writeBytes(m_path, broken));
        expectBrokenFileMessages();
        INISettingsObject settings(m_path);
        settings.registerSetting("MaxMemAlloc", 4096);
        QCOMPARE(settings.get("MaxMemAlloc"), QVariant(4096));
        QCOMPARE(readBytes(m_path + ".broken"), broken);

        // Saving over the broken file is allowed because its content is already kept in the
        // .broken copy, which the save leaves alone.
        settings.set("MaxMemAlloc", 2048);
        QCOMPARE(iniOnDisk(m_path).value("MaxMemAlloc"), QVariant("2048"));
        QCOMPARE(readBytes(m_path + ".broken"), broken);
    }

    void keptCopiesAreNeitherDuplicatedNorOverwritten()
    {
        const QByteArray first = "[General\nA=1\n";
        const QByteArray second = "[General\nA=2\n";
        QVERIFY(writeBytes(m_path, first));
        expectBrokenFileMessages();
        {
            INISettingsObject settings(m_path);
        }
        // The broken file is copied, not moved, so the second load meets it again and logs the
        // same two messages. The copy from the first load has the same content, so no .broken.1 is
        // made.
        expectBrokenFileMessages();
        {
            INISettingsObject settings(m_path);
        }
        QVERIFY(!QFile::exists(m_path + ".broken.1"));

        // New broken content must not replace the first copy, so it goes to the next free name,
        // .broken.1.
        QVERIFY(writeBytes(m_path, second));
        expectBrokenFileMessages();
        {
            INISettingsObject settings(m_path);
        }
        QCOMPARE(readBytes(m_path + ".broken"), first);
        QCOMPARE(readBytes(m_path + ".broken.1"), second);
    }

    void fileThatCannotBeKeptAsideIsNeverOverwritten()
    {
        // The name leaves no room for the ".broken" suffix, so no copy can be made beside it.
        const QString path = m_dir->filePath(QString(246, 's') + ".cfg");
        const QByteArray broken = "[General\nA=1\n";
        // The name is 246 + 4 = 250 characters long, which common file systems accept with their
        // limit of 255. With .broken it would be 257.
        QVERIFY(writeBytes(path, broken));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^A format error occurred while loading INI file"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Exception: "));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("could not be read or copied aside; it will not be "
                                                               "overwritten$"));
        INISettingsObject settings(path);
        settings.registerSetting("A", 0);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Not saving INI settings to .* because its unreadable "
                                                               "content would be lost$"));
        // The value changes in memory, but the save is refused with a message, because it would
        // destroy the only copy of the unreadable content.
        settings.set("A", 2);
        QCOMPARE(readBytes(path), broken);

        // The refusal belongs to the old path. At a new path nothing can be lost, so saves work
        // again.
        settings.setFilePath(m_path);
        settings.set("A", 3);
        QCOMPARE(iniOnDisk(m_path).value("A"), QVariant("3"));
    }

    // Past a settings file's bound the file is neither read, nor copied aside, nor overwritten: a file that claims
    // gigabytes (sparse, as an archive entry declaring that size is extracted) costs no memory.
    void oversizedFileIsLeftAsItIs_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::newRow("a byte beyond the bound") << INIFile::maxFileSize + 1;
        // The cast is needed because 3 shifted left by 30 is 3,221,225,472, more than a 32-bit int
        // can hold.
        QTest::newRow("three sparse gigabytes") << (qint64(3) << 30);
    }
    void oversizedFileIsLeftAsItIs()
    {
        QFETCH(qint64, size);
        QVERIFY(writeBytes(m_path, untouchedMark));
        QFile file(m_path);
        // Growing the file keeps the mark at its start, so the file still begins with a readable
        // Marker entry. The empty result below shows that not even this part was used.
        QVERIFY(file.resize(size));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^An access error occurred while loading INI file .*"
                                                               "quillmere-launcher.cfg is larger than 4.00 MiB$"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("could not be read or copied aside; it will not be "
                                                               "overwritten$"));
        INISettingsObject settings(m_path);
        settings.registerSetting("Marker", QString());
        QCOMPARE(settings.get("Marker").toString(), QString());
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Not saving INI settings to .* because its unreadable "
                                                               "content would be lost$"));
        settings.set("Marker", "changed");
        QCOMPARE(QFileInfo(m_path).size(), size);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Reads only the first bytes, since readBytes would load the whole file, three gigabytes
        // in the second row.
        QCOMPARE(file.read(untouchedMark.size()), untouchedMark);
        QVERIFY(!QFile::exists(m_path + ".broken"));
    }

    // A reload that meets a broken file keeps a copy of it, as the constructor does, but returns
    // false and leaves the loaded values alone: A stays 1 and does not fall back to its default.
    void failedReloadKeepsTheFileAsideAndMemoryAsIs()
    {
        writeWithQSettings(m_path, {{"ConfigVersion", "1.3"}, {"A", "1"}});
        INISettingsObject settings(m_path);
        settings.registerSetting("A", 0);
        const QByteArray broken = "[General\nA=9\n";
        QVERIFY(writeBytes(m_path, broken));
        expectBrokenFileMessages();
        QVERIFY(!settings.reload());
        QCOMPARE(settings.get("A"), QVariant("1"));
        QCOMPARE(readBytes(m_path + ".broken"), broken);
    }

    // Read on another thread, a file gives the object what the path constructor would: its values, a broken
    // file kept aside, and one that cannot be kept aside never overwritten.
    void aFileReadElsewhereActsAsOneReadHere_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("keptAside");
        QTest::addColumn<bool>("overwritten");
        const QByteArray broken = "[General\nA=1\n";
        QTest::newRow("readable") << "a.cfg" << QByteArray("[General]\nConfigVersion=1.3\nA=1\n") << true << false
                                  << true;
        // No content means that no file is written. A missing file is not loaded, but there is
        // nothing to protect either, so a later save may create it.
        QTest::newRow("missing") << "a.cfg" << QByteArray() << false << false << true;
        QTest::newRow("broken") << "a.cfg" << broken << false << true << true;
        // The name leaves no room for the ".broken" suffix, so no copy can be made beside it.
        QTest::newRow("broken, no room aside") << QString(246, 's') + ".cfg" << broken << false << false << false;
    }
    void aFileReadElsewhereActsAsOneReadHere()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, loaded);
        QFETCH(bool, keptAside);
        QFETCH(bool, overwritten);
        const QString path = m_dir->filePath(name);
        if (!content.isEmpty())
            QVERIFY(writeBytes(path, content));
        // The messages are announced before the thread starts because readFile, running on it,
        // logs them. A missing file logs none.
        if (!content.isEmpty() && !loaded) {
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^A format error occurred while loading INI file"));
            if (keptAside)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be read; its content is kept in"));
            else
                QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("could not be read or copied aside"));
        }
        INISettingsObject::Read read;
        // The join comes before any use of read, so the two threads never touch it at the same
        // time.
        std::thread([&read, path] { read = INISettingsObject::readFile(path); }).join();
        QCOMPARE(read.loaded, loaded);
        // Checked before the object exists: it is readFile that makes the copy, not the
        // constructor.
        QCOMPARE(QFile::exists(path + ".broken"), keptAside);

        // The object has to learn from the Read not only the values but also whether the path may
        // be overwritten; the last row depends on that.
        INISettingsObject settings(path, std::move(read));
        settings.registerSetting("A", 0);
        QCOMPARE(settings.get("A").toInt(), loaded ? 1 : 0);
        if (!overwritten)
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Not saving INI settings to .* because its "
                                                                   "unreadable content would be lost$"));
        settings.set("A", 2);
        if (overwritten)
            QTRY_COMPARE_WITH_TIMEOUT(iniOnDisk(path).value("A"), QVariant("2"), 5000);
        else
            QCOMPARE(readBytes(path), content);
    }

private:
    // Announces the two messages that one load of a broken file logs when a copy is kept. Each
    // announcement covers a single message, and one that never arrives fails the test, so this is
    // called once per expected load.
    void expectBrokenFileMessages()
    {
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^A format error occurred while loading INI file"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Settings file .* could not be read; its content is "
                                                              "kept in \".*\\.broken(\\.\\d+)?\"$"));
    }

    // The tests load and reload the settings file themselves, as a fixture does.
    MainThreadCheck::AllowedHere m_fixtureReads;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Lies inside m_dir and is set anew by init, so it must not be kept from one test to the next.
    QString m_path;
};

QUILL_TEST(INISettingsObjectTest)
#include "INISettingsObjectTest.moc"
