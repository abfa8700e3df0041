/*
 * Builds a GuiBundles over a started core and checks that the service structs it hands out carry
 * the core's own objects and the application's callbacks. BundlesRig creates the core and the
 * widget-side parts, and supplies actions that append a short text to calls in place of real work.
 * A test fetches a struct, compares its pointers with those of the rig, then invokes its callbacks
 * and compares calls, so both a wrong object and a crossed or dropped callback show up.
 */
#include <QTest>
#include <QWidget>

#include "LauncherCoreFixture.h"
#include "TestRegistry.h"
#include "app/LauncherNetContext.h"
#include "app/LauncherSettingsObject.h"
#include "app/gui/ApplicationLaunchHost.h"
#include "app/gui/GuiBundles.h"
#include "app/gui/LaunchQuestionBoxes.h"
#include "java/JavaInstallList.h"
#include "launch/MinecraftTarget.h"
#include "logs/LogModel.h"
#include "ui/instance/InstanceWindow.h"
#include "ui/themes/ThemeManager.h"

namespace {
// A started core with the application's widget-side parts, and the application's actions as a record of calls.
struct BundlesRig
{
    // Member order matters: the core is started in the folder, and themes, questions and
    // launchHost are built on the core. Destruction runs the other way, so bundles, which was
    // given pointers to these members, goes first and the folder last.
    CoreFolder folder;
    std::unique_ptr<LauncherCore> core = startCore(folder.data());
    ThemeManager themes{core->settings()};
    LaunchQuestionBoxes questions{core->accounts()};
    ApplicationLaunchHost launchHost{*core, [] {}};
    LogModel launcherLog;
    QStringList calls;
    std::unique_ptr<GuiBundles> bundles;

    BundlesRig()
    {
        GuiBundles::Parts parts;
        parts.themes = &themes;
        parts.launchQuestions = &questions;
        parts.launchHost = &launchHost;
        parts.launcherLog = &launcherLog;
        parts.liveLogFile = folder.data() + "/logs/launcher.log";
        GuiBundles::Actions actions;
        // The recorders capture this, so the rig must stay where it was built. They ignore the
        // widget, object and instance arguments, which lets the tests pass nullptr for them.
        actions.showGlobalSettings = [this](QWidget*, const QString& page) { calls << "settings:" + page; };
        actions.followGlobalSettings = [this](QObject*, std::function<void()>, std::function<void()>) {
            calls << "follow";
        };
        actions.openJsonEditor = [this](const QString& file) { calls << "json:" + file; };
        actions.launchWithTarget = [this](BaseInstance*, std::shared_ptr<MinecraftTarget> target) {
            calls << "launch:" + (target ? target->address : QString());
        };
        actions.showInstanceWindow = [this](BaseInstance*, const QString& page) { calls << "window:" + page; };
        actions.signIn = [this](QWidget*) {
            calls << "sign-in";
            return MinecraftAccount::Ptr();
        };
        actions.checkForUpdates = [this] { calls << "update"; };
        // Both notes the call and answers, so a test sees that the question came through and that
        // its answer came back.
        actions.updatesAllowed = [this] {
            calls << "allowed";
            return true;
        };
        actions.catChanged = [this](int index) { calls << "cat:" + QString::number(index); };
        bundles = std::make_unique<GuiBundles>(*core, std::move(parts), std::move(actions));
    }
};
}  // namespace

// Every window, page and controller gets the core's services and reaches the application's actions.
class GuiBundlesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void gameSettingsReachTheCoreAndTheApplication()
    {
        BundlesRig rig;
        const GameSettingsServices game = rig.bundles->gameSettings();
        QCOMPARE(game.globalSettings, rig.core->settings());
        QCOMPARE(game.accounts, rig.core->accounts());
        QCOMPARE(game.javaList, rig.core->javaList());
        QCOMPARE(game.metadata, rig.core->metadata());
        QCOMPARE(game.capabilities, rig.core->capabilities());
        QCOMPARE(game.platforms, rig.core->services().platforms);
        QCOMPARE(game.mcedit, rig.core->mcedit());
        QCOMPARE(game.instances, rig.core->instances());
        QCOMPARE(game.icons, rig.core->icons());
        QCOMPARE(game.questions, rig.core->instanceQuestions());
        QCOMPARE(game.blockedMods, rig.core->blockedModsPrompt());

        // Invoked in the order of the expected list below; a callback wired to the wrong action
        // would leave another prefix in its place.
        game.showGlobalSettings(nullptr, "java-settings");
        game.followGlobalSettings(nullptr, {}, {});
        game.openJsonEditor("patches/net.minecraft.json");
        MinecraftTarget target;
        target.address = "127.0.0.1";
        game.launchWithTarget(nullptr, std::make_shared<MinecraftTarget>(target));
        QCOMPARE(rig.calls, (QStringList{"settings:java-settings", "follow", "json:patches/net.minecraft.json",
                                         "launch:127.0.0.1"}));
    }

    void settingsPagesReachTheCoreAndTheApplication()
    {
        BundlesRig rig;
        const GlobalSettingsPageServices pages = rig.bundles->globalSettingsPages();
        QCOMPARE(pages.settings, rig.core->settings());
        QCOMPARE(pages.translations, rig.core->translations());
        QCOMPARE(pages.accounts, rig.core->accounts());
        QCOMPARE(pages.network, rig.core->network());
        QCOMPARE(pages.mcedit, rig.core->mcedit());
        // Compared by key, so this holds the set of profiler kinds and not the factory objects
        // behind them.
        QCOMPARE(pages.profilers.keys(), rig.core->profilers().keys());
        QCOMPARE(pages.themes, &rig.themes);
        // The rig names no updater, so none may turn up here.
        QVERIFY(!pages.updater);
        QCOMPARE(pages.gameSettings.javaList, rig.core->javaList());
        QVERIFY(pages.skins);
        QVERIFY(pages.signInAvailable);

        pages.checkForUpdates();
        QVERIFY(pages.updatesAllowed());
        pages.signIn(nullptr);
        pages.catChanged(3);
        QCOMPARE(rig.calls, (QStringList{"update", "allowed", "sign-in", "cat:3"}));
    }

    void launchAndLogWindowsReachTheirParts()
    {
        BundlesRig rig;
        const LaunchController::Services launch = rig.bundles->launchController();
        QCOMPARE(launch.accounts, rig.core->accounts());
        QCOMPARE(launch.globalSettings, rig.core->settings());
        QCOMPARE(launch.questions, &rig.questions);
        QCOMPARE(launch.launchHost, &rig.launchHost);
        QCOMPARE(launch.net, rig.core->netContext());
        QWidget plain;
        // A widget of another class and a null pointer both have to give false, so the callback
        // must cope with null.
        QVERIFY(!launch.isInstanceWindow(&plain));
        QVERIFY(!launch.isInstanceWindow(nullptr));
        launch.showInstanceWindow(nullptr, "log");
        QCOMPARE(rig.calls, QStringList{"window:log"});

        const OtherLogsPage::Services logs = rig.bundles->logWindow();
        // Addresses are compared: the page must refer to the theme manager's own colours, since a
        // copy would miss later changes.
        QCOMPARE(logs.colors, &rig.themes.getLogColors());
        QCOMPARE(logs.settings, rig.core->settings());
        QCOMPARE(logs.net, rig.core->netContext());
        QCOMPARE(logs.launcherLog, &rig.launcherLog);
        QCOMPARE(logs.dataRoot, rig.folder.data());
        QCOMPARE(logs.liveLogFile, rig.folder.data() + "/logs/launcher.log");

        const GuiBundles::InstancePages instance = rig.bundles->instancePages();
        QCOMPARE(instance.net, rig.core->netContext());
        QCOMPARE(instance.logColors, &rig.themes.getLogColors());
        QCOMPARE(instance.gameSettings.accounts, rig.core->accounts());
    }
};

QUILL_TEST(GuiBundlesTest)
#include "GuiBundlesTest.moc"
