/*
 * Checks what an instance keeps in its instance.cfg and how that works together with the global
 * settings. Most tests write a config with makeInstance, load it, act on the object and then read
 * the file back with configOnDisk, so memory and disk are compared separately. JavaKeysInstance
 * stands in where a test needs Java keys or traits that it can set. Saves may finish later, so
 * tests that look at files after a change wait for DurableWrites, and direct file work is wrapped
 * in MainThreadCheck::AllowedHere. The last tests cover settings files replaced under a live
 * instance.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <optional>
#include <thread>

#include "FixtureSettings.h"
#include "InstanceFixture.h"
#include "TestInstanceBase.h"
#include "TestRegistry.h"
#include "filesystem/PathUtils.h"
#include "instances/BaseInstance.h"
#include "instances/ConsoleLimits.h"
#include "instances/NullInstance.h"
#include "instances/PendingGameInstance.h"
#include "settings/INISettingsObject.h"
#include "tasks/DurableWrites.h"
#include "util/MainThreadCheck.h"

namespace {
// A game-like instance that registers the Java keys the managed-pack copy looks at.
class JavaKeysInstance final : public TestInstanceBase
{
public:
    JavaKeysInstance(SettingsObject* global, const QString& root)
        : TestInstanceBase(global, fixtureSettings(root + "/instance.cfg"), root)
    {
        // A virtual call in a constructor reaches no further than the class being built. This
        // class is final, so its own override runs.
        loadSpecificSettings();
    }
    QSet<QString> traits() const override { return m_traits; }
    void loadSpecificSettings() override
    {
        // The constructor has already registered the keys, so any later call must return here and
        // not register them a second time.
        if (m_specificSettingsLoaded)
            return;
        m_settings->registerSetting("AutomaticJava", false);
        m_settings->registerSetting("OverrideJavaLocation", false);
        m_settings->registerSetting("JavaPath", "");
        m_specificSettingsLoaded = true;
    }
    QString instanceConfigFolder() const override { return {}; }

    // Public, so that a test can switch traits on after construction.
    QSet<QString> m_traits;
};

// The target is a QJsonValue and not a number, so that a test can also write one of the wrong
// type, such as the text "1".
QString shortcutJson(const QString& name, const QString& path, const QJsonValue& target)
{
    QJsonObject object{{"name", name}, {"filePath", path}, {"target", target}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
}  // namespace

class BaseInstanceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void uuidIsMadeOnceAndKept()
    {
        InstanceFixture fixture;
        fixture.makeInstance("a", {{"name", "A"}});
        QString first;
        {
            // The inner block destroys the first instance before the folder is loaded again, so
            // the second one can have the uuid from the file alone.
            auto instance = fixture.loadInstance("a");
            first = instance->uuid();
            QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(first).hasMatch());
            QCOMPARE(fixture.configOnDisk("a").value("uuid").toString(), first);
        }
        auto again = fixture.loadInstance("a");
        QCOMPARE(again->uuid(), first);
    }

    void storedUuidIsTakenAsItIs()
    {
        InstanceFixture fixture;
        // Deliberately unlike the 32 hex digits that a new uuid gets: a stored value is neither
        // checked nor rewritten.
        fixture.makeInstance("a", {{"uuid", "{Some-Other-Form}"}});
        QCOMPARE(fixture.loadInstance("a")->uuid(), QString("{Some-Other-Form}"));
    }

    void negativePlayTimeIsReset()
    {
        InstanceFixture fixture;
        // The uuid is given so that loading has none to create; the change to the file under test
        // is the reset of the play time.
        fixture.makeInstance("a", {{"totalTimePlayed", -5}, {"uuid", "u"}});
        auto instance = fixture.loadInstance("a");
        QCOMPARE(instance->totalTimePlayed(), qint64(0));
        // The reset removes the key from the file and does not store a 0, so the value reads as
        // its default again.
        QVERIFY(!fixture.configOnDisk("a").contains("totalTimePlayed"));
    }

    void gameTimeIsNotRecordedWhenSwitchedOff_data()
    {
        QTest::addColumn<bool>("globalRecord");
        QTest::addColumn<QVariantMap>("instanceValues");
        QTest::newRow("off globally") << false << QVariantMap{};
        QTest::newRow("off in the instance")
            << true << QVariantMap{{"OverrideGameTime", true}, {"RecordGameTime", false}};
        // Both keys matter: RecordGameTime counts for the instance when OverrideGameTime is true.
        // With the gate off the global false wins, although the instance says true.
        QTest::newRow("instance value ignored without its gate")
            << false << QVariantMap{{"OverrideGameTime", false}, {"RecordGameTime", true}};
    }
    void gameTimeIsNotRecordedWhenSwitchedOff()
    {
        QFETCH(bool, globalRecord);
        QFETCH(QVariantMap, instanceValues);
        InstanceFixture fixture;
        fixture.globalSettings()->set("RecordGameTime", globalRecord);
        // Three different numbers, so that a value written to the wrong key would be noticed as
        // well.
        instanceValues.insert("lastLaunchTime", 77);
        instanceValues.insert("totalTimePlayed", 10);
        instanceValues.insert("lastTimePlayed", 3);
        fixture.makeInstance("a", instanceValues);
        auto instance = fixture.loadInstance("a");
        QSignalSpy changed(instance.get(), &BaseInstance::propertiesChanged);
        // A full start and stop of the game; with recording off, neither half may touch the three
        // values or send propertiesChanged.
        instance->setMinecraftRunning(true);
        instance->setMinecraftRunning(false);
        QCOMPARE(instance->lastLaunch(), qint64(77));
        QCOMPARE(instance->totalTimePlayed(), qint64(10));
        QCOMPARE(instance->lastTimePlayed(), qint64(3));
        QCOMPARE(changed.count(), 0);
    }

    void playTimeCountsTheRunningSession()
    {
        InstanceFixture fixture;
        fixture.makeInstance("a", {{"totalTimePlayed", 100}, {"lastTimePlayed", 7}});
        auto instance = fixture.loadInstance("a");
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        // The instance is marked as running before the game starts, and the two are taken back in
        // reverse order further down.
        instance->setRunning(true);
        instance->setMinecraftRunning(true);
        QVERIFY(instance->lastLaunch() >= before);
        // Starting the game sets the last session from the stored 7 back to 0 at once, before any
        // second has passed.
        QCOMPARE(instance->lastTimePlayed(), qint64(0));
        // The total is read while the game still runs: the stored 100 plus 1 second of the current
        // session gives 101. The macro keeps asking until that is reached or two seconds are over.
        QTRY_COMPARE_WITH_TIMEOUT(instance->totalTimePlayed(), qint64(101), 2000);
        QCOMPARE(instance->lastTimePlayed(), qint64(1));
        instance->setMinecraftRunning(false);
        instance->setRunning(false);
        QCOMPARE(instance->totalTimePlayed(), qint64(101));
        QCOMPARE(instance->lastTimePlayed(), qint64(1));
        // Stopping the game is what puts the session into the file; the running total above was
        // read from the object.
        QCOMPARE(fixture.configOnDisk("a").value("totalTimePlayed").toLongLong(), qint64(101));
        instance->resetTimePlayed();
        QCOMPARE(instance->totalTimePlayed(), qint64(0));
    }

    void unseenGameStartAddsNoPlayTime()
    {
        InstanceFixture fixture;
        fixture.makeInstance("a", {{"totalTimePlayed", 5}});
        auto instance = fixture.loadInstance("a");
        // A stop without a start has no starting time to count from, so the stored 5 must stay as
        // it is.
        instance->setMinecraftRunning(false);
        QCOMPARE(instance->totalTimePlayed(), qint64(5));
    }

    void consoleMaxLinesFallsBackOnNonsense()
    {
        InstanceFixture fixture;
        fixture.globalSettings()->set("ConsoleMaxLines", "lots");
        // Two calls, because the warning is expected each time and not just once; each
        // ignoreMessage covers a single message.
        for (int call = 0; call < 2; ++call) {
            QTest::ignoreMessage(QtWarningMsg, "ConsoleMaxLines has nonsensical value, defaulting to 100000");
            QCOMPARE(getConsoleMaxLines(fixture.globalSettings()), 100000);
        }
        fixture.globalSettings()->set("ConsoleMaxLines", 250);
        QCOMPARE(getConsoleMaxLines(fixture.globalSettings()), 250);
        // Nothing in this test sets the overflow switch, so this is the value it has in the
        // fixture's settings.
        QVERIFY(shouldStopOnConsoleOverflow(fixture.globalSettings()));
    }

    void consoleLimitsPassThroughToTheGlobalSettings()
    {
        InstanceFixture fixture;
        fixture.makeInstance("a");
        auto instance = fixture.loadInstance("a");
        // There is no gate for this key in the instance: a write to the instance's settings lands
        // in the global ones, and its own file gets no entry.
        instance->settings()->set("ConsoleMaxLines", 42);
        QCOMPARE(fixture.globalSettings()->get("ConsoleMaxLines").toInt(), 42);
        QCOMPARE(getConsoleMaxLines(instance->settings()), 42);
        QVERIFY(!fixture.configOnDisk("a").contains("ConsoleMaxLines"));
    }

    void commandsFollowTheirGate_data()
    {
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QString>("expected");
        // The file holds the older names OverrideLaunchCmd and PreLaunchCmd, and both must still
        // be found when the command is asked for.
        QTest::newRow("older keys") << QVariantMap{{"OverrideLaunchCmd", true}, {"PreLaunchCmd", "echo old"}}
                                    << "echo old";
        QTest::newRow("current keys") << QVariantMap{{"OverrideCommands", true}, {"PreLaunchCommand", "echo new"}}
                                      << "echo new";
        QTest::newRow("gate off gives the global value")
            << QVariantMap{{"OverrideCommands", false}, {"PreLaunchCommand", "echo new"}} << "echo global";
    }
    void commandsFollowTheirGate()
    {
        QFETCH(QVariantMap, values);
        QFETCH(QString, expected);
        InstanceFixture fixture;
        // A distinct global command makes it visible when a gate is read wrongly: "echo global"
        // would appear in place of the instance's command.
        fixture.globalSettings()->set("PreLaunchCommand", "echo global");
        fixture.makeInstance("a", values);
        QCOMPARE(fixture.loadInstance("a")->getPreLaunchCommand(), expected);
    }

    void shortcutsKeepOnlyValidEntriesWithFiles()
    {
        InstanceFixture fixture;
        const QString existing = fixture.dataPath() + "/existing.desktop";
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Five entries: two well-formed ones, a target of 3 that is out of range, a bare string in
        // place of an object, and a target given as text. The two well-formed ones remain, whether
        // or not their file exists.
        const QString stored = "[" + shortcutJson("good", existing, 0) + "," + shortcutJson("bad target", existing, 3) +
                               "," + shortcutJson("gone", fixture.dataPath() + "/gone.desktop", 1) + ",\"text\"," +
                               shortcutJson("text target", existing, "1") + "]";
        fixture.makeInstance("a", {{"shortcuts", stored}});
        auto instance = fixture.loadInstance("a");

        // Reading the entries asks nothing of the disk; a gone file is found only where it is looked for.
        const QList<ShortcutData> recorded = instance->shortcuts();
        QCOMPARE(recorded.size(), 2);
        QCOMPARE(recorded.first().name, QString("good"));
        QCOMPARE(recorded.first().target, ShortcutTarget::Desktop);
        QCOMPARE(recorded.last().name, QString("gone"));

        // Announced after shortcuts() was called, so the warning has to come from
        // existingShortcuts, which is where the disk is asked.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("Shortcut \"gone\" for instance .* have non-existent path"));
        QList<ShortcutData> present;
        {
            // The exemption lasts as long as this object, so the block keeps it to the one call
            // that looks at the disk.
            const MainThreadCheck::AllowedHere lookUp;
            present = existingShortcuts(recorded, instance->name());
        }
        QCOMPARE(present.size(), 1);
        QCOMPARE(present.first().name, QString("good"));

        // The second argument names the file paths to drop. Of the two recorded entries "gone"
        // leaves and "menu" is added, so two are written, with "menu" last.
        instance->registerShortcut({"menu", existing, ShortcutTarget::ApplicationsMenu}, {recorded.last().filePath});
        const QJsonArray written =
            QJsonDocument::fromJson(fixture.configOnDisk("a").value("shortcuts").toString().toUtf8()).array();
        QCOMPARE(written.size(), 2);
        // ShortcutTarget::ApplicationsMenu is stored as the number 1, so changing the order of the
        // enum would alter the meaning of existing files.
        QCOMPARE(written.at(1).toObject(), (QJsonObject{{"name", "menu"}, {"filePath", existing}, {"target", 1}}));
    }

    void damagedShortcutValueReadsEmpty()
    {
        InstanceFixture fixture;
        // A value that can't be parsed gives an empty list and doesn't keep the instance from
        // loading.
        fixture.makeInstance("a", {{"shortcuts", "{not json"}});
        QVERIFY(fixture.loadInstance("a")->shortcuts().isEmpty());
    }

    void linkedInstances()
    {
        InstanceFixture fixture;
        fixture.makeInstance("a");
        auto instance = fixture.loadInstance("a");
        QCOMPARE(instance->getLinkedInstances(), QStringList());
        instance->addLinkedInstanceId("b");
        // The same id is added twice on purpose: duplicates are kept in the list, and the stored
        // text shows b two times.
        instance->addLinkedInstanceId("b");
        instance->addLinkedInstanceId("c");
        QCOMPARE(fixture.configOnDisk("a").value("linkedInstances").toString(), QString(R"(["b","b","c"])"));
        QVERIFY(instance->isLinkedToInstanceId("b"));
        // Ids are compared with regard to case.
        QVERIFY(!instance->isLinkedToInstanceId("B"));
        // One call removes both entries of b, which leaves c alone. The return value tells whether
        // anything was removed, so the unknown x gives false.
        QVERIFY(instance->removeLinkedInstanceId("b"));
        QCOMPARE(instance->getLinkedInstances(), QStringList{"c"});
        QVERIFY(!instance->removeLinkedInstanceId("x"));
        // One element that is no string discards the whole list; the valid "a" next to it is not
        // kept.
        instance->settings()->set("linkedInstances", R"(["a", 3])");
        QCOMPARE(instance->getLinkedInstances(), QStringList());
    }

    void renameFolder()
    {
        InstanceFixture fixture;
        const QString root = fixture.makeInstance("a");
        fixture.makeInstance("taken");
        auto instance = fixture.loadInstance("a");
        // The rename runs on the pool in the launcher; here it is driven directly.
        const MainThreadCheck::AllowedHere direct;
        // Renaming a folder to its own path counts as success, although the target exists.
        QVERIFY(BaseInstance::renameFolder(root, root));
        // An existing folder is not replaced: the call fails and the source stays where it was.
        QVERIFY(!BaseInstance::renameFolder(root, fixture.instancesPath() + "/taken"));
        QVERIFY(QFileInfo::exists(root));
        QVERIFY(BaseInstance::renameFolder(root, fixture.instancesPath() + "/renamed"));
        QVERIFY(!QFileInfo::exists(root));
        QVERIFY(QFileInfo::exists(fixture.instancesPath() + "/renamed/instance.cfg"));
        // The function is static and works on paths alone, so an instance loaded earlier goes on
        // reporting its former root.
        QCOMPARE(instance->instanceRoot(), root);
    }

    void placeholderTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("broken");
        // A null QString means that no InstanceType is written at all, which is treated like
        // "OneSix".
        QTest::newRow("missing") << QString() << "Minecraft"
                                 << "Minecraft instance - this launcher build cannot launch it yet" << false;
        QTest::newRow("OneSix") << "OneSix"
                                << "Minecraft"
                                << "Minecraft instance - this launcher build cannot launch it yet" << false;
        // The type name is matched with regard to case, so "onesix" counts as unknown.
        QTest::newRow("other case") << "onesix"
                                    << "Null"
                                    << "Unknown instance type" << true;
        QTest::newRow("unknown") << "Foo"
                                 << "Null"
                                 << "Unknown instance type" << true;
    }
    void placeholderTypes()
    {
        QFETCH(QString, type);
        QFETCH(QString, typeName);
        QFETCH(QString, status);
        QFETCH(bool, broken);
        InstanceFixture fixture;
        QVariantMap values{{"name", "Typed"}, {"notes", "kept"}};
        // isNull and not isEmpty, so the key is left out for the row that asks for it and would
        // still be written for an empty text.
        if (!type.isNull())
            values.insert("InstanceType", type);
        fixture.makeInstance("a", values);
        auto instance = fixture.loadInstance("a");
        QCOMPARE(instance->typeName(), typeName);
        QCOMPARE(instance->getStatusbarDescription(), status);
        QCOMPARE(instance->hasVersionBroken(), broken);
        QVERIFY(!instance->canLaunch());
        // A placeholder refuses to launch and also hands out no launch task and no update tasks,
        // whether its type is known or not.
        QVERIFY(!instance->createLaunchTask(nullptr, nullptr, nullptr));
        QVERIFY(instance->createUpdateTask().isEmpty());
        // Name and notes come from the file even for an unknown type, so the user can still
        // recognise the instance.
        QCOMPARE(instance->name(), QString("Typed"));
        QCOMPARE(instance->notes(), QString("kept"));
    }

    // The update's staged settings are laid over the instance's: the reset keys must be in its file, defaults
    // or not, or the instance's own keys stay.
    void anUpdateReopensTheAutomaticJavaChoice_data()
    {
        QTest::addColumn<bool>("automaticSwitch");
        QTest::addColumn<bool>("javaReset");
        QTest::newRow("automatic switch on") << true << true;
        QTest::newRow("automatic switch off") << false << false;
    }
    void anUpdateReopensTheAutomaticJavaChoice()
    {
        QFETCH(bool, automaticSwitch);
        QFETCH(bool, javaReset);
        InstanceFixture fixture;
        fixture.globalSettings()->set("AutomaticJavaSwitch", automaticSwitch);
        // All three Java keys differ from their registered defaults, so a reset can be told apart
        // from a key that was never touched.
        const QString oldRoot =
            fixture.makeInstance("old", {{"AutomaticJava", true}, {"OverrideJavaLocation", true}, {"JavaPath", "/j"}});
        const QString stagedRoot = fixture.makeInstance("staged");
        JavaKeysInstance old(fixture.globalSettings(), oldRoot);
        JavaKeysInstance staged(fixture.globalSettings(), stagedRoot);
        // Called on the old instance but writing to the staged one. It acts when the global
        // AutomaticJavaSwitch is on; otherwise the staged file gets neither key.
        old.reopenJavaChoiceIn(staged);
        // The staged settings may still be on their way to the disk, and reading the file earlier
        // could miss the new keys.
        QVERIFY(DurableWrites::waitForAll(5000));
        const QVariantMap onDisk = fixture.configOnDisk("staged");
        // Presence is what is tested: false and the empty path equal the defaults, so get() would
        // return the same values with or without the keys.
        QCOMPARE(onDisk.contains("OverrideJavaLocation"), javaReset);
        QCOMPARE(onDisk.contains("JavaPath"), javaReset);
        if (javaReset) {
            QCOMPARE(onDisk.value("OverrideJavaLocation").toBool(), false);
            QCOMPARE(onDisk.value("JavaPath").toString(), QString());
        }
        // The old instance is not touched before the commit.
        QCOMPARE(old.settings()->get("JavaPath").toString(), QString("/j"));
    }

    void identityAndSignals()
    {
        InstanceFixture fixture;
        fixture.makeInstance("folder", {{"name", "Shown"}, {"InstanceType", "Foo"}});
        auto instance = fixture.loadInstance("folder");
        QCOMPARE(instance->id(), QString("folder"));
        QCOMPARE(instance->windowTitle(), QString("Quillmere Launcher: Shown"));
        QCOMPARE(instance->instanceType(), QString("Foo"));

        QSignalSpy properties(instance.get(), &BaseInstance::propertiesChanged);
        // Notes change silently, while the name and the icon each announce themselves, hence a
        // count of 2 after both.
        instance->setNotes("n");
        QCOMPARE(properties.count(), 0);
        instance->setName("New");
        instance->setIconKey("flame");
        QCOMPARE(properties.count(), 2);
        QCOMPARE(fixture.configOnDisk("folder").value("iconKey").toString(), QString("flame"));

        QSignalSpy running(instance.get(), &BaseInstance::runningStatusChanged);
        instance->setRunning(true);
        // Setting the state it already has sends nothing, so two calls give one signal.
        instance->setRunning(true);
        QCOMPARE(running.count(), 1);

        QSignalSpy status(instance.get(), &BaseInstance::statusChanged);
        instance->invalidate();
        // Invalidating is final and announced once; the second call finds the status already Gone.
        instance->invalidate();
        QCOMPARE(status.count(), 1);
        QCOMPARE(instance->currentStatus(), BaseInstance::Gone);
    }

    void jvmArgumentsAndLegacyTraits()
    {
        InstanceFixture fixture;
        const QString root = fixture.makeInstance("a");
        JavaKeysInstance instance(fixture.globalSettings(), root);
        // Joins the global JvmArgs to a gate in the instance. The gate is registered as false, so
        // the instance reads the global value.
        instance.settings()->registerOverride(fixture.globalSettings()->getSetting("JvmArgs"),
                                              instance.settings()->registerSetting("OverrideJavaArgs", false));
        // Quotes hold a part with a space together and are then dropped: the text splits into
        // -Xss1M and -Dname=a b, two arguments and not three.
        fixture.globalSettings()->set("JvmArgs", "-Xss1M \"-Dname=a b\"");
        QCOMPARE(instance.extraArguments(), (QStringList{"-Xss1M", "-Dname=a b"}));
        QVERIFY(!instance.isLegacy());
        // This one trait is enough to make the instance legacy, and isLegacy sees it without a
        // reload.
        instance.m_traits = {"alphaLaunch"};
        QVERIFY(instance.isLegacy());
    }

    // A reread that could not read the file leaves the values in memory as they were, and nothing reads the
    // file again on the window's thread: a malformed file is kept aside by the read, one over the size bound
    // is never saved over; a file moved meanwhile took the values along, and the caller hears that nothing was
    // read.
    void aRereadThatCouldNotReadKeepsTheValues_data()
    {
        using Reload = BaseInstance::SettingsReload;
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<Reload>("reloaded");
        QTest::addColumn<bool>("keptAside");
        QTest::addColumn<bool>("savedOver");
        // The closing bracket of the section is left out, which makes the file unreadable though
        // it is small enough. Once it is put aside as ".broken", its place is free and a later
        // save may write there.
        QTest::newRow("malformed") << QByteArray("[General\nname=Other\n") << false << Reload::Unreadable << true
                                   << true;
        // One byte more than the limit, the smallest size that is refused.
        QTest::newRow("over the size bound")
            << QByteArray(INIFile::maxFileSize + 1, 'x') << false << Reload::Unreadable << false << false;
        // Empty content means that no file is written after the removal. There is nothing to put
        // aside and nothing to protect, so the next save creates the file again.
        QTest::newRow("gone") << QByteArray() << false << Reload::Unreadable << false << true;
        QTest::newRow("moved meanwhile") << QByteArray("[General]\nname=Other\n") << true << Reload::Moved << false
                                         << false;
    }
    void aRereadThatCouldNotReadKeepsTheValues()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, moved);
        QFETCH(BaseInstance::SettingsReload, reloaded);
        QFETCH(bool, keptAside);
        QFETCH(bool, savedOver);
        InstanceFixture fixture;
        fixture.makeInstance("a", {{"name", "A"}});
        auto instance = fixture.loadInstance("a");
        auto* settings = qobject_cast<INISettingsObject*>(instance->settings());
        QVERIFY(settings);
        // A save still under way from loading could replace the file that the test is about to put
        // there.
        QTRY_VERIFY_WITH_TIMEOUT(!settings->isSaving(), 10000);
        BaseInstance::SettingsReread reread = instance->settingsReread();
        // Copied now, because reread is moved away further down while the path is still needed.
        const QString file = reread.file;
        {
            const MainThreadCheck::AllowedHere fixtureWork;
            QVERIFY(QFile::remove(file));
            if (!content.isEmpty()) {
                QFile written(file);
                QVERIFY(written.open(QIODevice::WriteOnly));
                QCOMPARE(written.write(content), content.size());
            }
        }
        // Points the settings at another path after the reread was prepared. The content at the
        // old path is readable, but must not be taken over any more.
        if (moved)
            settings->setFilePath(file + ".moved");
        // The read takes place on a thread of its own, as it would away from the window. join
        // makes sure it has ended before the result is used.
        std::thread([&reread] { reread.readNow(); }).join();
        QCOMPARE(instance->reloadSettingsFrom(std::move(reread)), reloaded);
        QCOMPARE(instance->name(), "A");
        QCOMPARE(QFileInfo::exists(file + ".broken"), keptAside);

        // Changing the name triggers a save, which shows whether the settings dare to write over
        // the file they could not read.
        instance->setName("B");
        QVERIFY(DurableWrites::waitForAll(10000));
        // Compares two truth values: the new name is on disk exactly when the row expects the file
        // to be saved over. When the settings have moved, the save goes to the new path and the 21
        // bytes at the old one must keep their size.
        if (!moved)
            QCOMPARE(fixture.configOnDisk("a").value("name").toString() == "B", savedOver);
        else
            QCOMPARE(QFileInfo(file).size(), content.size());
    }

    // An update laid over the instance: its settings file as read where it was laid replaces the values; one
    // that could not be read there leaves them, and is not read again on the window's thread.
    void releaseOverReplacedFilesTakesWhatThePoolRead_data()
    {
        QTest::addColumn<bool>("readThere");
        QTest::addColumn<QString>("name");
        QTest::newRow("read where laid") << true << "Laid";
        QTest::newRow("could not be read there") << false << "A";
    }
    void releaseOverReplacedFilesTakesWhatThePoolRead()
    {
        QFETCH(bool, readThere);
        QFETCH(QString, name);
        InstanceFixture fixture;
        fixture.makeInstance("a", {{"name", "A"}});
        auto instance = fixture.loadInstance("a");
        // Earlier saves have to be finished before writes are held and the file is replaced; one
        // that came late would undo the replacement.
        QVERIFY(DurableWrites::waitForAll(10000));
        // From here until releaseWrites the instance must not save, or it would put its old values
        // over the file that was just laid.
        instance->holdWrites();
        {
            const MainThreadCheck::AllowedHere fixtureWork;
            QFile laid(instance->instanceRoot() + "/instance.cfg");
            QVERIFY(laid.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Differs on purpose from the text parsed below: "Laid" can come from the handed-over
            // values alone, and "Broken" would show that the disk was read again.
            laid.write("[General\nname=Broken\n");
        }
        // An empty optional stands for a file that could not be read, and the name A then stays.
        std::optional<INIFile> read;
        if (readThere) {
            read.emplace();
            QVERIFY(read->loadFile(QByteArray("[General]\nConfigVersion=1.3\nname=Laid\n")));
        }
        // Hands over the values while writes are still held, so that they are in place when
        // releaseWrites lets the instance save again.
        instance->takeReplacedSettings(std::move(read));
        instance->releaseWrites(true);
        QCOMPARE(instance->name(), name);
    }
};

QUILL_TEST(BaseInstanceTest)
#include "BaseInstanceTest.moc"
