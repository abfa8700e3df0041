/*
 * Pins down the rules of the SettingsObject base class, using a registry whose storage is a map in
 * memory. Tests act through the public calls and then look at three things: the map, the count of
 * storage calls, and what SettingSignals recorded. That tells apart an operation that stored, one
 * that announced, one that did both and one that did neither. Values put straight into the map
 * stand for something stored earlier, as they are neither counted nor announced.
 */
#include <QTest>

#include "SettingSignals.h"
#include "TestRegistry.h"
#include "settings/SettingsObject.h"

namespace {
// A registry that keeps values in memory and counts what reaches its storage.
class MemorySettings final : public SettingsObject
{
public:
    QMap<QString, QVariant> stored;
    // Counts calls and not changes: removing a value that was never stored adds one as well.
    int writes = 0;

    // Writes go straight to the map, so there is no saving to hold back or to catch up on.
    void suspendSave() override {}
    void resumeSave() override {}

protected:
    // An invalid value means that nothing should be stored, so the entry is removed and a later
    // get() falls back to the default.
    void changeSetting(const Setting& setting, QVariant value) override
    {
        ++writes;
        if (value.isValid())
            stored.insert(setting.id(), value);
        else
            stored.remove(setting.id());
    }
    void resetSetting(const Setting& setting) override
    {
        ++writes;
        stored.remove(setting.id());
    }
    // For a missing id the map returns an invalid QVariant, which the base class takes as nothing
    // stored.
    QVariant retrieveValue(const Setting& setting) const override { return stored.value(setting.id()); }
    // Takes an id because a declared setting can be read before a Setting object for it exists.
    QVariant retrieveDeclaredValue(const QString& id) const override { return stored.value(id); }
};
}  // namespace

class SettingsObjectTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void duplicateRegistrationKeepsTheFirst()
    {
        MemorySettings settings;
        const SettingPtr first = settings.registerSetting("MaxMemAlloc", 4096);
        QVERIFY(first);
        QTest::ignoreMessage(QtCriticalMsg, "Failed to register setting MaxMemAlloc. ID already exists.");
        // The first name in the list is the id, so this clashes with the setting above. The
        // refused call returns null and its 1024 is dropped.
        QVERIFY(!settings.registerSetting(QStringList{"MaxMemAlloc", "MaxMem"}, 1024));
        QCOMPARE(settings.getSetting("MaxMemAlloc"), first);
        QCOMPARE(settings.get("MaxMemAlloc"), QVariant(4096));
    }

    void duplicateLayeredRegistrationIsRefused()
    {
        MemorySettings global;
        MemorySettings instance;
        const SettingPtr original = global.registerSetting("ShowConsole", false);
        const SettingPtr gate = instance.registerSetting("OverrideConsole", false);
        // A layer takes the id of the setting below it. The override therefore occupies
        // ShowConsole in the instance, and the passthrough over the same setting finds it taken.
        QVERIFY(instance.registerOverride(original, gate));
        QTest::ignoreMessage(QtCriticalMsg, "Failed to register setting ShowConsole. ID already exists.");
        QVERIFY(!instance.registerPassthrough(original, nullptr));
    }

    void emptyKeyListRegistersNothing()
    {
        MemorySettings settings;
        // The id comes from the first key, so an empty list has none to register under.
        QVERIFY(!settings.registerSetting(QStringList{}, 1));
    }

    void synonymsAreNotIds()
    {
        MemorySettings settings;
        settings.registerSetting(QStringList{"CentralModsDir", "ModsDir"}, "mods");
        QVERIFY(settings.contains("CentralModsDir"));
        QVERIFY(!settings.contains("ModsDir"));
        QCOMPARE(settings.get("CentralModsDir"), QVariant("mods"));
        // ModsDir is a further key of the setting, not a name to reach it by: reading it gives
        // nothing, and the refused write does not get as far as storage.
        QVERIFY(!settings.get("ModsDir").isValid());
        QTest::ignoreMessage(QtCriticalMsg, "Error changing setting ModsDir. Setting doesn't exist.");
        QVERIFY(!settings.set("ModsDir", "/m"));
        QCOMPARE(settings.writes, 0);
    }

    // A default that costs something is found only when someone asks, once; a stored value never asks.
    void computedDefaultIsFoundOnFirstUseOnly()
    {
        MemorySettings settings;
        int computed = 0;
        QVERIFY(settings.registerComputedSetting({"Font"}, [&computed] {
            ++computed;
            return QVariant("Mono");
        }));
        // Registering must not call the function yet. The get() and defValue() below both need the
        // default, yet the count ends at 1 because the first result is kept.
        QCOMPARE(computed, 0);
        QCOMPARE(settings.get("Font").toString(), QString("Mono"));
        QCOMPARE(settings.getSetting("Font")->defValue().toString(), QString("Mono"));
        QCOMPARE(computed, 1);
        QVERIFY(!settings.registerComputedSetting({"Font"}, [] { return QVariant(); }));

        MemorySettings withValue;
        int asked = 0;
        withValue.registerComputedSetting({"Font"}, [&asked] {
            ++asked;
            return QVariant("Mono");
        });
        // With Serif stored the default is not needed, so the function is never called.
        withValue.stored.insert("Font", "Serif");
        QCOMPARE(withValue.get("Font").toString(), QString("Serif"));
        QCOMPARE(asked, 0);
    }

    void unknownIdsAreQuiet()
    {
        MemorySettings settings;
        QVERIFY(!settings.getSetting("Nope"));
        QVERIFY(!settings.get("Nope").isValid());
        // Resetting an unknown id does nothing, where a reset of a registered setting would count
        // as a write.
        settings.reset("Nope");
        QCOMPARE(settings.writes, 0);
    }

    void equalValueWritesAndEmitsNothing_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("value");
        // In the first row the value equals the default 25, which is already in effect. In the
        // second it equals the stored 40, which hides the default. In the third both sides are
        // invalid.
        QTest::newRow("default while nothing stored") << QVariant() << QVariant(25);
        QTest::newRow("stored value again") << QVariant(40) << QVariant(40);
        QTest::newRow("invalid with no default and nothing stored") << QVariant() << QVariant();
    }
    void equalValueWritesAndEmitsNothing()
    {
        QFETCH(QVariant, stored);
        QFETCH(QVariant, value);
        MemorySettings settings;
        // The last row alone has an invalid value and needs a setting without a default; the
        // others register 25.
        const bool withDefault = value.isValid();
        settings.registerSetting("ConsoleMaxLines", withDefault ? QVariant(25) : QVariant());
        // Goes past set(), so that preparing the row leaves the write count at zero.
        if (stored.isValid())
            settings.stored.insert("ConsoleMaxLines", stored);
        SettingSignals announced(settings);
        // An unchanged value is still a success: set() returns true although it stores and
        // announces nothing.
        QVERIFY(settings.set("ConsoleMaxLines", value));
        QCOMPARE(announced.changes.size(), 0);
        QCOMPARE(settings.writes, 0);
    }

    void storageHasTheValueBeforeListenersHear()
    {
        MemorySettings settings;
        const SettingPtr setting = settings.registerSetting("Language", "en_US");
        QStringList seen;
        // The listener reads the setting back while the signal is being delivered. If the signal
        // came before the write, the third entry would be en_US instead of fr.
        connect(&settings, &SettingsObject::SettingChanged, this, [&](const Setting& changed, QVariant value) {
            seen << changed.id() << value.toString() << changed.get().toString();
        });
        setting->set("fr");
        QCOMPARE(seen, (QStringList{"Language", "fr", "fr"}));
        QCOMPARE(settings.stored.value("Language"), QVariant("fr"));
    }

    void invalidValueRemovesTheStoredValue()
    {
        MemorySettings settings;
        settings.registerSetting("IconTheme", "pe_colored");
        settings.set("IconTheme", "flat");
        // Attached after "flat" was set, so the one recorded change is the removal.
        SettingSignals announced(settings);
        settings.set("IconTheme", QVariant());
        QCOMPARE(announced.changes.size(), 1);
        // Listeners get the invalid value as it was passed, not the default that is in effect from
        // then on. They have to call get() to learn pe_colored.
        QVERIFY(!announced.changes.at(0).second.isValid());
        QVERIFY(!settings.stored.contains("IconTheme"));
        QCOMPARE(settings.get("IconTheme"), QVariant("pe_colored"));
    }

    void resetAlwaysAnnounces()
    {
        MemorySettings settings;
        settings.registerSetting("ShowConsole", false);
        SettingSignals announced(settings);
        // Nothing is stored yet, but unlike set() with an equal value, a reset still calls storage
        // and announces itself.
        settings.reset("ShowConsole");
        QCOMPARE(announced.resets, QStringList{"ShowConsole"});
        QCOMPARE(settings.writes, 1);

        settings.set("ShowConsole", true);
        settings.reset("ShowConsole");
        QCOMPARE(announced.resets.size(), 2);
        QCOMPARE(settings.get("ShowConsole"), QVariant(false));
    }

    void getOrRegisterKeepsTheRegisteredDefault()
    {
        MemorySettings settings;
        const SettingPtr registered = settings.registerSetting("Width", 3);
        // For an id that is already there the given default is ignored: Width stays at 3, not 5.
        QCOMPARE(settings.getOrRegisterSetting("Width", 5), registered);
        QCOMPARE(settings.get("Width"), QVariant(3));
        const SettingPtr fresh = settings.getOrRegisterSetting("Height", 5);
        QVERIFY(fresh && fresh != registered);
        QCOMPARE(settings.get("Height"), QVariant(5));
    }

    // A long instance list declares its settings instead of making them; readers cannot tell the difference.
    void declaredSettingsActAsRegisteredOnes()
    {
        MemorySettings settings;
        // The declarations are passed as a shared pointer to const data, so one list can serve
        // many registries.
        settings.declareSettings(std::make_shared<const SettingsObject::Declarations>(
            SettingsObject::Declarations{{"name", "Unnamed"}, {"notes", ""}}));
        SettingSignals announced(settings);
        QVERIFY(settings.contains("name"));
        QCOMPARE(settings.get("name"), QVariant("Unnamed"));
        // Planted before anyone has called getSetting("name"), so the read below works from the
        // declaration alone.
        settings.stored.insert("name", "Alex");
        QCOMPARE(settings.get("name"), QVariant("Alex"));
        QVERIFY(!settings.contains("other"));
        QVERIFY(!settings.get("other").isValid());
        QVERIFY(!settings.getSetting("other"));

        // A declared id counts as taken even if its setting has not been asked for yet.
        QTest::ignoreMessage(QtCriticalMsg, "Failed to register setting notes. ID already exists.");
        QVERIFY(!settings.registerSetting("notes", "taken"));
        QCOMPARE(settings.get("notes"), QVariant(""));

        const SettingPtr name = settings.getSetting("name");
        QVERIFY(name);
        // Repeated calls must return the same object, so that all holders share one setting.
        QCOMPARE(settings.getSetting("name"), name);
        QCOMPARE(name->get(), QVariant("Alex"));
        QCOMPARE(name->defValue(), QVariant("Unnamed"));
        QVERIFY(settings.set("notes", "kept"));
        QCOMPARE(settings.stored.value("notes"), QVariant("kept"));
        // Setting "notes" announces it although no caller ever fetched that setting. The planted
        // "Alex" went around set() and so does not appear.
        QCOMPARE(announced.changes, (QList<std::pair<QString, QVariant>>{{"notes", "kept"}}));
        settings.reset("name");
        QCOMPARE(settings.get("name"), QVariant("Unnamed"));
        QCOMPARE(announced.resets, QStringList{"name"});
    }

    void reloadOfPlainSettingsChangesNothing()
    {
        MemorySettings settings;
        settings.registerSetting("A", 1);
        settings.registerSetting("B", "b");
        settings.set("A", 2);
        // Taken after set("A", 2), so that write is part of the baseline and any further one would
        // come from reload().
        const int writes = settings.writes;
        SettingSignals announced(settings);
        QVERIFY(settings.reload());
        QCOMPARE(announced.changes.size(), 0);
        QCOMPARE(settings.writes, writes);
    }
};

QUILL_TEST(SettingsObjectTest)
#include "SettingsObjectTest.moc"
