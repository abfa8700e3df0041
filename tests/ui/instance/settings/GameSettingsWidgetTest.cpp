/*
 * Exercises the game settings page without an instance, through MinecraftPage, and over one
 * instance, through InstanceSettingsPage, with real settings files in temporary folders. A test
 * builds the fixture, then a page on its services, changes widgets found by object name and
 * compares the settings objects and the file text. Most groups are saved by apply(), while the
 * loader switches and the data pack path store themselves at once. The fixture's cfgKeys() and
 * cfgText() wait for pending writes, so a check right after a save needs no wait of its own.
 */
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "GameSettingsFixture.h"
#include "TestRegistry.h"
#include "settings/SettingsObject.h"
#include "ui/instance/pages/InstanceSettingsPage.h"
#include "ui/instance/settings/EnvironmentVariables.h"
#include "ui/instance/settings/MinecraftPage.h"
#include "util/Json.h"

// In each test the fixture is a local declared before the page, so the page is destroyed first and
// does not outlive the instance and settings it works on. Keep that order in new tests.
class GameSettingsWidgetTest : public QObject
{
    Q_OBJECT

    template <typename W>
    static W* child(QWidget* widget, const QString& name)
    {
        // Searches the whole widget tree and needs both the object name and the class to match.
        // Hidden widgets are found too.
        auto* found = widget->findChild<W*>(name);
        // Callers use the result directly, so the logged name tells which lookup failed.
        if (!found)
            qWarning() << "no child" << name;
        return found;
    }

private slots:
    // A page built from the services alone has no instance behind it. The page is not shown in
    // these tests, so isVisible() would be false for all its widgets; isHidden() tells which ones
    // were hidden on purpose.
    void globalModeShowsOnlyLauncherWideGroups()
    {
        GameSettingsFixture f;
        MinecraftPage page(f.services());
        // One tab fewer than the five counted in instanceModeShowsInstanceTexts().
        QCOMPARE(child<QTabWidget>(&page, "settingsTabs")->count(), 4);
        QVERIFY(child<QCommandLinkButton>(&page, "openGlobalSettingsButton")->isHidden());
        for (const char* hidden : {"instanceAccountGroupBox", "serverJoinGroupBox", "loaderGroup"})
            QVERIFY2(child<QGroupBox>(&page, hidden)->isHidden(), hidden);
        // The rows' groups are the instance's alone.
        QVERIFY(!page.findChild<QGroupBox*>("datapacksSettingsGroup"));
        // In instance mode a group's check box decides whether the instance overrides the
        // launcher-wide values. Here there is nothing to override, so the groups must have no
        // check box.
        for (const char* plain : {"windowSizeGroupBox", "consoleSettingsBox", "gameTimeGroupBox",
                                  "legacySettingsGroupBox", "nativeWorkaroundsGroupBox"})
            QVERIFY2(!child<QGroupBox>(&page, plain)->isCheckable(), plain);
        QCOMPARE(page.id(), QString("minecraft-settings"));
        QCOMPARE(page.helpPage(), QString("Minecraft-settings"));
    }

    void globalModeWritesValuesAndNoGate()
    {
        GameSettingsFixture f;
        MinecraftPage page(f.services());
        child<QCheckBox>(&page, "showConsoleCheck")->setChecked(true);
        child<QSpinBox>(&page, "windowWidthSpinBox")->setValue(1280);
        child<QCheckBox>(&page, "onlineFixes")->setChecked(true);
        child<QCheckBox>(&page, "showGameTimeWithoutDays")->setChecked(true);
        QVERIFY(page.apply());
        SettingsObject* s = f.global.settings();
        QCOMPARE(s->get("ShowConsole").toBool(), true);
        QCOMPARE(s->get("MinecraftWinWidth").toInt(), 1280);
        QCOMPARE(s->get("OnlineFixes").toBool(), true);
        QCOMPARE(s->get("ShowGameTimeWithoutDays").toBool(), true);
        // Searches the text for the bare word, so an override gate of any group written to the
        // global file would fail the test.
        QVERIFY2(!f.global.cfgText().contains("Override"), qPrintable(f.global.cfgText()));
    }

    void libraryPathPlaceholdersNameTheLinuxLibraries()
    {
        GameSettingsFixture f;
        MinecraftPage page(f.services());
        auto* glfw = child<QLineEdit>(&page, "lineEditGLFWPath");
        QCOMPARE(glfw->placeholderText(), QString("Path to libglfw.so library file"));
        QCOMPARE(child<QLineEdit>(&page, "lineEditOpenALPath")->placeholderText(),
                 QString("Path to libopenal.so library file"));
        // The path field follows its check box at once, without apply().
        QVERIFY(!glfw->isEnabled());
        child<QCheckBox>(&page, "useNativeGLFWCheck")->setChecked(true);
        QVERIFY(glfw->isEnabled());
    }

    // Each row names a group box, the override gates it stands for and the values stored under
    // them. The group name must equal the widget's object name letter for letter.
    void uncheckedGroupRemovesItsKeysFromTheInstanceFile_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("gates");
        QTest::addColumn<QVariantMap>("values");

        // The one group with two gates: unchecking it has to turn both off and remove the values
        // of both.
        QTest::newRow("window") << "windowSizeGroupBox" << QStringList{"OverrideWindow", "OverrideMiscellaneous"}
                                << QVariantMap{{"LaunchMaximized", true},
                                               {"MinecraftWinWidth", 1000},
                                               {"MinecraftWinHeight", 700},
                                               {"CloseAfterLaunch", true},
                                               {"QuitAfterGameStop", true}};
        QTest::newRow("console") << "consoleSettingsBox" << QStringList{"OverrideConsole"}
                                 << QVariantMap{{"ShowConsole", true},
                                                {"AutoCloseConsole", true},
                                                {"ShowConsoleOnError", false}};
        QTest::newRow("game time") << "gameTimeGroupBox" << QStringList{"OverrideGameTime"}
                                   << QVariantMap{{"ShowGameTime", false}, {"RecordGameTime", false}};
        QTest::newRow("legacy") << "legacySettingsGroupBox" << QStringList{"OverrideLegacySettings"}
                                << QVariantMap{{"OnlineFixes", true}};
        QTest::newRow("native libraries")
            << "nativeWorkaroundsGroupBox" << QStringList{"OverrideNativeWorkarounds"}
            << QVariantMap{{"UseNativeGLFW", true}, {"CustomGLFWPath", "/x/libglfw.so"}, {"UseNativeOpenAL", true}};
        // The lookup does not depend on visibility, so a hidden group is unchecked and saved like
        // the others.
        QTest::newRow("performance, hidden") << "perfomanceGroupBox" << QStringList{"OverridePerformance"}
                                             << QVariantMap{{"UseZink", true}, {"UseDiscreteGpu", true}};
    }
    void uncheckedGroupRemovesItsKeysFromTheInstanceFile()
    {
        QFETCH(QString, group);
        QFETCH(QStringList, gates);
        QFETCH(QVariantMap, values);
        // The gates are stored as true beside the values, so the page finds the group overridden
        // and loads it checked.
        QVariantMap stored = values;
        for (const QString& gate : gates)
            stored.insert(gate, true);
        // The map is walked in key order, so OnlineFixes is set before its gate
        // OverrideLegacySettings, while UseZink is set after OverridePerformance. The check below
        // makes sure the values reached the file either way; without it, their absence later would
        // prove nothing.
        GameSettingsFixture f(stored);
        for (const QString& key : values.keys())
            QVERIFY2(f.cfgKeys().contains(key), qPrintable(key));

        // Made after the values are stored, because the page takes the state of its groups from
        // the settings while it is built.
        InstanceSettingsPage page(f.instance.get(), f.services());
        auto* box = child<QGroupBox>(&page, group);
        QVERIFY(box->isCheckable());
        QVERIFY(box->isChecked());
        box->setChecked(false);
        QVERIFY(page.apply());

        const QStringList keys = f.cfgKeys();
        for (const QString& key : values.keys())
            QVERIFY2(!keys.contains(key), qPrintable(key + " stayed in " + f.cfgText()));
        // Gates are judged by the value read back, so this holds whether a gate is written as
        // false or left out of the file.
        for (const QString& gate : gates)
            QCOMPARE(f.instance->settings()->get(gate).toBool(), false);
        // With the gate off the instance reads the launcher-wide value again.
        const QString key = values.firstKey();
        // firstKey() is the smallest key, not the first one listed: for the window row it is
        // CloseAfterLaunch, not LaunchMaximized.
        QCOMPARE(f.instance->settings()->get(key), f.global.settings()->get(key));
    }

    // Not maximized is the launcher-wide value too; the instance must still keep its own choice.
    void overriddenWindowValuesAreStoredEvenWhenTheyMatchTheGlobals()
    {
        GameSettingsFixture f;
        InstanceSettingsPage page(f.instance.get(), f.services());
        child<QGroupBox>(&page, "windowSizeGroupBox")->setChecked(true);
        QVERIFY(!child<QCheckBox>(&page, "maximizedCheckBox")->isChecked());
        QVERIFY(page.apply());
        for (const QString key : {"LaunchMaximized", "MinecraftWinWidth", "MinecraftWinHeight"})
            QVERIFY2(f.cfgKeys().contains(key), qPrintable(key + " missing from " + f.cfgText()));

        // Until now both sides were false, so a read that fell through to the global value would
        // have looked the same. Setting the global to true tells the two apart.
        f.global.settings()->set("LaunchMaximized", true);
        QCOMPARE(f.instance->settings()->get("LaunchMaximized").toBool(), false);
    }

    void eitherWindowGateChecksTheGroupAndSavingSetsBoth()
    {
        // OverrideWindow is left unset: one gate is enough for the group to load checked, and
        // apply() then sets both although the box was not touched.
        GameSettingsFixture f({{"OverrideMiscellaneous", true}, {"CloseAfterLaunch", true}});
        InstanceSettingsPage page(f.instance.get(), f.services());
        QVERIFY(child<QGroupBox>(&page, "windowSizeGroupBox")->isChecked());
        QVERIFY(page.apply());
        QCOMPARE(f.instance->settings()->get("OverrideWindow").toBool(), true);
        QCOMPARE(f.instance->settings()->get("OverrideMiscellaneous").toBool(), true);
        QVERIFY2(f.cfgText().contains("OverrideWindow=true"), qPrintable(f.cfgText()));
        QVERIFY2(f.cfgText().contains("CloseAfterLaunch=true"), qPrintable(f.cfgText()));
    }

    void environmentIsStoredAsCompactJsonOfTexts()
    {
        GameSettingsFixture f;
        InstanceSettingsPage page(f.instance.get(), f.services());
        auto* editor = child<EnvironmentVariables>(&page, "environmentVariables");
        // The second flag decides the override: with true, apply() turns OverrideEnv on and stores
        // Env; with false, further down, the same variables are dropped from the file.
        editor->initialize(true, true, {{"A", 1}});
        QVERIFY(page.apply());
        QCOMPARE(f.instance->settings()->get("OverrideEnv").toBool(), true);
        // The number 1 went in and the text "1" comes out, with no spaces around the colon.
        QCOMPARE(f.instance->settings()->get("Env").toString(), QString(R"({"A":"1"})"));

        editor->initialize(true, false, {{"A", 1}});
        QVERIFY(page.apply());
        QVERIFY(!f.cfgKeys().contains("Env"));
    }

    void instanceModeShowsInstanceTexts()
    {
        GameSettingsFixture f;
        InstanceSettingsPage page(f.instance.get(), f.services());
        QCOMPARE(child<QTabWidget>(&page, "settingsTabs")->count(), 5);
        QVERIFY(!child<QCommandLinkButton>(&page, "openGlobalSettingsButton")->isHidden());
        // The ampersand marks the keyboard mnemonic and is part of what text() returns, so the
        // expected string has to contain it.
        QCOMPARE(child<QCheckBox>(&page, "showGameTime")->text(), QString("Show time &playing this instance"));
        QVERIFY(child<QCheckBox>(&page, "showGlobalGameTime")->isHidden());
        QVERIFY(page.javaSettings());
        QCOMPARE(page.id(), QString("settings"));
    }

    void autoJoinWithoutQuickPlayStoresTheAddressOnly()
    {
        // Starts with a stored world, so that saving an address has an old choice to remove. The
        // world button is hidden here, which leaves the address as the selected way to join.
        GameSettingsFixture f({{"JoinWorldOnLaunch", "Old World"}});
        InstanceSettingsPage page(f.instance.get(), f.services());
        QVERIFY(child<QRadioButton>(&page, "worldJoinButton")->isHidden());
        QVERIFY(child<QRadioButton>(&page, "serverJoinAddressButton")->isChecked());
        child<QGroupBox>(&page, "serverJoinGroupBox")->setChecked(true);
        child<QLineEdit>(&page, "serverJoinAddress")->setText("play.example.org:25566");
        QVERIFY(page.apply());
        QCOMPARE(f.instance->settings()->get("JoinServerOnLaunchAddress").toString(),
                 QString("play.example.org:25566"));
        QVERIFY(!f.cfgKeys().contains("JoinWorldOnLaunch"));

        // Unchecking the group and saving removes the address from the file as well as turning the
        // join off.
        child<QGroupBox>(&page, "serverJoinGroupBox")->setChecked(false);
        QVERIFY(page.apply());
        QVERIFY(!f.cfgKeys().contains("JoinServerOnLaunchAddress"));
        QCOMPARE(f.instance->settings()->get("JoinServerOnLaunch").toBool(), false);
    }

    void storedLoaderNamesMatchExactlyAndTheSwitchWritesAtOnce()
    {
        // Of the four stored names two match a check box: "Quilt" differs in case from "quilt",
        // and "bogus" has no box.
        GameSettingsFixture f(
            {{"OverrideModDownloadLoaders", true}, {"ModDownloadLoaders", R"(["fabric","Quilt","bogus","rift"])"}});
        InstanceSettingsPage page(f.instance.get(), f.services());
        QVERIFY(child<QCheckBox>(&page, "fabric")->isChecked());
        QVERIFY(child<QCheckBox>(&page, "rift")->isChecked());
        QVERIFY(!child<QCheckBox>(&page, "quilt")->isChecked());
        // Loading wrote nothing back.
        QCOMPARE(f.instance->settings()->get("ModDownloadLoaders").toString(),
                 QString(R"(["fabric","Quilt","bogus","rift"])"));

        // One click rewrites the list from the checked boxes, without apply(). Forge comes out
        // ahead of fabric and rift although it was checked last, and the two unmatched names are
        // gone.
        child<QCheckBox>(&page, "forge")->setChecked(true);
        QCOMPARE(f.instance->settings()->get("ModDownloadLoaders").toString(), QString(R"(["forge","fabric","rift"])"));
        child<QGroupBox>(&page, "loaderGroup")->setChecked(false);
        QCOMPARE(f.instance->settings()->get("OverrideModDownloadLoaders").toBool(), false);
        QVERIFY(!f.cfgKeys().contains("ModDownloadLoaders"));
    }

    void dataPackPathIsStoredWithForwardSlashes()
    {
        GameSettingsFixture f({{"GlobalDataPacksEnabled", true}});
        InstanceSettingsPage page(f.instance.get(), f.services());
        auto* edit = child<QLineEdit>(&page, "datapacksPathEdit");
        edit->setText(R"(C:\packs\dp)");
        // setText() does not emit editingFinished, which Qt sends when the user leaves the field
        // or presses Return, so the signal is raised by hand. The path is then normalised and
        // stored without apply().
        QMetaObject::invokeMethod(edit, "editingFinished");
        QCOMPARE(edit->text(), QString("C:/packs/dp"));
        QCOMPARE(f.instance->settings()->get("GlobalDataPacksPath").toString(), QString("C:/packs/dp"));
        child<QGroupBox>(&page, "datapacksSettingsGroup")->setChecked(false);
        QCOMPARE(f.instance->settings()->get("GlobalDataPacksEnabled").toBool(), false);
        QVERIFY(!f.cfgKeys().contains("GlobalDataPacksPath"));
        // Switching the group off removes the stored path, but the field keeps its text.
        QCOMPARE(edit->text(), QString("C:/packs/dp"));
    }

    void globalSettingsButtonOpensThePageOfTheCurrentTab_data()
    {
        // "tab" is the object name of the tab's widget, "page" the id the button must pass on. Two
        // tabs lead to the same launcher page.
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("page");
        QTest::newRow("java") << "javaPage"
                              << "java-settings";
        QTest::newRow("general") << "generalPage"
                                 << "minecraft-settings";
        QTest::newRow("tweaks") << "tweaksPage"
                                << "minecraft-settings";
    }
    void globalSettingsButtonOpensThePageOfTheCurrentTab()
    {
        QFETCH(QString, tab);
        QFETCH(QString, page);
        GameSettingsFixture f;
        GameSettingsServices services = f.services();
        QStringList opened;
        // Records the requested id in place of opening a window. Comparing the whole list below
        // also catches a second call for one click.
        services.showGlobalSettings = [&](QWidget*, const QString& id) { opened.append(id); };
        InstanceSettingsPage settingsPage(f.instance.get(), services);
        auto* tabs = child<QTabWidget>(&settingsPage, "settingsTabs");
        tabs->setCurrentWidget(child<QWidget>(&settingsPage, tab));
        child<QCommandLinkButton>(&settingsPage, "openGlobalSettingsButton")->click();
        QCOMPARE(opened, QStringList{page});
    }

    void instancePageSavesBeforeTheLauncherSettingsOpenAndReloadsAfter()
    {
        GameSettingsFixture f;
        GameSettingsServices services = f.services();
        std::function<void()> aboutToOpen;
        std::function<void()> applied;
        // Takes the launcher's part: it keeps the two callbacks the page hands over while it is
        // built, so the test can run them at chosen moments.
        services.followGlobalSettings = [&](QObject*, std::function<void()> before, std::function<void()> after) {
            aboutToOpen = std::move(before);
            applied = std::move(after);
        };
        InstanceSettingsPage page(f.instance.get(), services);
        QVERIFY(aboutToOpen && applied);
        child<QGroupBox>(&page, "consoleSettingsBox")->setChecked(true);
        child<QCheckBox>(&page, "showConsoleCheck")->setChecked(true);
        // Has to store the pending edits by itself, as apply() is not called in this test.
        aboutToOpen();
        QCOMPARE(f.instance->settings()->get("ShowConsole").toBool(), true);

        // The instance does not override this value, so it reads the global one. The open page
        // still shows the old state until the second callback reloads it.
        f.global.settings()->set("OnlineFixes", true);
        QVERIFY(!child<QCheckBox>(&page, "onlineFixes")->isChecked());
        applied();
        QVERIFY(child<QCheckBox>(&page, "onlineFixes")->isChecked());
    }
};

QUILL_TEST(GameSettingsWidgetTest)
#include "GameSettingsWidgetTest.moc"
