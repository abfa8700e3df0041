/*
 * Drives QuillmereOnboarding through its setters and local actions, then checks what it derives
 * from them: the active step, what is unlocked, whether the game can launch, and how the simulated
 * install proceeds. State arrives by two routes, real reports about Discord, Microsoft, host and
 * pack, and a simulation handed to setLocalMode(), and several tests pin down what happens when
 * they meet. Many rows carry a Change, a function that the test applies to a fresh object before
 * it looks at the answers. Calls inside a Change run in order, and later ones can replace what
 * earlier ones set.
 */
#include <QTest>
#include <functional>

#include "TestRegistry.h"
#include "community/session/QuillmereOnboarding.h"

using Onboarding = QuillmereOnboarding;
using Access = QuillmereOnboarding::Access;
using Change = std::function<void(Onboarding&)>;
// Types used as test columns must be known to the meta-type system. The short aliases need no
// declaration of their own, since an alias is the same type.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(QuillmereSimulatedState)
Q_DECLARE_METATYPE(QuillmereOnboarding::Access)
Q_DECLARE_METATYPE(QuillmereOnboarding::MicrosoftSignIn)

namespace {
// A profile as the site fills it in.
QJsonObject profileWith(const QString& access, const QString& player = "Alex")
{
    return {{"version", 1},
            {"access", QJsonObject{{"status", access}}},
            {"user", QJsonObject{{"display_name", player}, {"minecraft_username", player}}}};
}

void discordGranted(Onboarding& state)
{
    state.setDiscordState(true, false, profileWith("granted"), {});
}

// The access value is stored as an int, hence the cast. The last field is always false here, so
// rows that expect it to be true build the struct themselves.
QuillmereSimulatedState simulated(bool discord, bool microsoft, Onboarding::Access access, bool installed = false)
{
    return {discord, microsoft, int(access), installed, false};
}

// The simulation walked through Discord, Microsoft and the application.
void localGranted(Onboarding& state)
{
    state.setLocalMode(true, simulated(true, true, Onboarding::Access::Granted));
}

// The starting point for the launch rows: everything is in order, and a row then calls one setter
// again to spoil a single condition.
void readyToPlay(Onboarding& state)
{
    discordGranted(state);
    state.setMicrosoftState(Onboarding::MicrosoftSignIn::Live, true, "alex", {});
    state.setHostState(true, true);
    state.setPackState({true, false, "1.4", "Pack verified", -1, {}});
}
}  // namespace

// The onboarding steps and what they allow, without the page that shows them.
class QuillmereOnboardingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void activeStepFollowsTheFlow_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<int>("step");
        QTest::newRow("nothing told") << Change([](Onboarding&) {}) << 1;
        QTest::newRow("discord not connected")
            << Change([](Onboarding& s) { s.setDiscordState(false, false, {}, {}); }) << 1;
        // The second call replaces the granted profile. No Microsoft account is connected either,
        // yet the step is 3 and not 2, so pending access comes before the missing sign-in.
        QTest::newRow("access pending") << Change([](Onboarding& s) {
            discordGranted(s);
            s.setDiscordState(true, false, profileWith("pending"), {});
        }) << 3;
        QTest::newRow("granted, no microsoft") << Change(discordGranted) << 2;
        // The account name is empty and the step is still 5: the flow asks for a connection here,
        // while matching names matter only for launching.
        QTest::newRow("granted with microsoft") << Change([](Onboarding& s) {
            discordGranted(s);
            s.setMicrosoftState(Onboarding::MicrosoftSignIn::Live, true, {}, {});
        }) << 5;
        QTest::newRow("local, microsoft missing")
            << Change([](Onboarding& s) { s.setLocalMode(true, simulated(true, false, Onboarding::Access::Granted)); })
            << 2;
        QTest::newRow("local, code hidden") << Change(localGranted) << 5;
        // Step 4 is active only while the code is shown. The row above has the same state with the
        // code hidden and goes straight to 5.
        QTest::newRow("local, code shown") << Change([](Onboarding& s) {
            localGranted(s);
            s.toggleCode();
        }) << 4;
        QTest::newRow("local, access pending")
            << Change([](Onboarding& s) { s.setLocalMode(true, simulated(true, true, Onboarding::Access::Pending)); })
            << 3;
    }
    void activeStepFollowsTheFlow()
    {
        QFETCH(Change, change);
        QFETCH(int, step);
        Onboarding state;
        change(state);
        QCOMPARE(state.activeStep(), step);
        // The step is available in two ways, and both must agree for each row.
        QCOMPARE(state.derive(false).step, step);
    }

    void communityUnlocks_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("installing");
        QTest::addColumn<bool>("unlocked");
        QTest::newRow("discord granted") << Change(discordGranted) << false << true;
        // The view is given to the constructor, so the row replaces the whole object. This has to
        // come first, as anything set earlier would be lost.
        QTest::newRow("setup page") << Change([](Onboarding& s) {
            s = Onboarding(Onboarding::View::Setup);
            discordGranted(s);
        }) << false << false;
        const Change localInstalled = [](Onboarding& s) {
            s.setLocalMode(true, simulated(true, true, Onboarding::Access::Granted, true));
        };
        QTest::newRow("local flow done") << localInstalled << false << true;
        // The simulated pack is already marked installed, so only the running install, passed as
        // an argument, keeps the community locked.
        QTest::newRow("local install running") << localInstalled << true << false;
        // The function is captured by value because the row runs after this data function has
        // returned. A reference to the local variable would dangle by then.
        QTest::newRow("local on the dashboard") << Change([localInstalled](Onboarding& s) {
            s = Onboarding(Onboarding::View::Dashboard);
            localInstalled(s);
        }) << false << false;
    }
    void communityUnlocks()
    {
        QFETCH(Change, change);
        QFETCH(bool, installing);
        QFETCH(bool, unlocked);
        Onboarding state;
        change(state);
        QCOMPARE(state.communityUnlocked(installing), unlocked);
    }

    void launchNeedsTheSamePlayer_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("setupPending");
        QTest::addColumn<bool>("play");
        QTest::addColumn<bool>("launch");
        QTest::newRow("same player, other case") << Change(readyToPlay) << false << true << true;
        QTest::newRow("setup pending") << Change(readyToPlay) << true << false << false;
        // A different player blocks only the launch: playing stays allowed, so the two answers
        // can't be merged into one.
        QTest::newRow("other player") << Change([](Onboarding& s) {
            readyToPlay(s);
            s.setMicrosoftState(Onboarding::MicrosoftSignIn::Live, true, "Steve", {});
        }) << false << true << false;
        // The second field marks the pack as syncing. That blocks both answers, although the names
        // still match.
        QTest::newRow("pack syncing") << Change([](Onboarding& s) {
            readyToPlay(s);
            s.setPackState({true, true, "1.4", "Syncing", 40, {}});
        }) << false << false << false;
    }
    void launchNeedsTheSamePlayer()
    {
        QFETCH(Change, change);
        QFETCH(bool, setupPending);
        QFETCH(bool, play);
        QFETCH(bool, launch);
        Onboarding state;
        change(state);
        QCOMPARE(state.canPlayMinecraft(setupPending), play);
        QCOMPARE(state.canLaunchGame(setupPending), launch);
    }

    void scenariosSetTheSimulation_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("installedBefore");
        QTest::addColumn<QuillmereSimulatedState>("expected");
        QTest::newRow("start clears an installed pack")
            << "start" << true << simulated(false, false, Access::None, false);
        QTest::newRow("pending removes the pack") << "pending" << true << simulated(true, true, Access::Pending, false);
        QTest::newRow("sync installs the pack")
            << "sync" << false << simulated(true, true, Access::Synchronizing, true);
        // This row and the next differ only in whether a pack was installed before, and each
        // expects that to stay as it was. The "ready" scenario starts without a pack and must end
        // with one.
        QTest::newRow("accepted keeps an installed pack")
            << "accepted" << true << QuillmereSimulatedState{true, true, int(Access::Granted), true, true};
        QTest::newRow("accepted keeps a missing pack")
            << "accepted" << false << QuillmereSimulatedState{true, true, int(Access::Granted), false, true};
        QTest::newRow("ready installs the pack")
            << "ready" << false << QuillmereSimulatedState{true, true, int(Access::Granted), true, true};
        QTest::newRow("revoked") << "revoked" << false << simulated(true, true, Access::Revoked, true);
    }
    void scenariosSetTheSimulation()
    {
        QFETCH(QString, id);
        QFETCH(bool, installedBefore);
        QFETCH(QuillmereSimulatedState, expected);
        Onboarding state;
        // The state is made untidy on purpose, with the code toggled and an install begun.
        // Otherwise the checks for a hidden code and zero progress would pass even if
        // applyScenario() reset nothing.
        state.setLocalMode(true, simulated(true, true, Access::Granted, installedBefore));
        state.toggleCode();
        state.startLocalInstall();
        state.advanceLocalInstall();
        QVERIFY(state.applyScenario(id));
        QCOMPARE(state.simulated(), expected);
        QVERIFY(!state.codeVisible());
        QCOMPARE(state.localProgress(), 0);
        QVERIFY(state.localMode());
    }

    void scenariosNeedTheLocalModeAndAKnownId()
    {
        // Outside the local mode a known id is refused too, and the simulation keeps its default
        // values.
        Onboarding outside;
        QVERIFY(!outside.applyScenario("ready"));
        QCOMPARE(outside.simulated(), QuillmereSimulatedState{});

        Onboarding local;
        // A mixed state, Microsoft missing but the pack installed, so that a partial change made
        // by the unknown id would show.
        const QuillmereSimulatedState before = simulated(true, false, Access::None, true);
        local.setLocalMode(true, before);
        QVERIFY(!local.applyScenario("no-such-scenario"));
        QCOMPARE(local.simulated(), before);
        // Adding or removing a scenario means changing this number. The loop below then applies
        // each listed id, one after another on the same object.
        QCOMPARE(Onboarding::scenarioIds().size(), 10);
        for (const QString& id : Onboarding::scenarioIds())
            QVERIFY2(local.applyScenario(id), qPrintable(id));
    }

    void localModeStartsOverFromItsState()
    {
        Onboarding state;
        state.setLocalMode(true, simulated(true, true, Access::Granted));
        state.toggleCode();
        state.startLocalInstall();
        state.advanceLocalInstall();
        // One advance adds 5, which is where the count of 19 unfinished steps in
        // localStepsWalkTheFlow() comes from.
        QCOMPARE(state.localProgress(), 5);

        // The local mode is already on. Calling this again must still replace the state, drop the
        // progress and hide the code, not return early.
        state.setLocalMode(true, simulated(true, false, Access::None));
        QCOMPARE(state.simulated(), simulated(true, false, Access::None));
        QCOMPARE(state.localProgress(), 0);
        QVERIFY(!state.codeVisible());

        // Leaving the local mode forgets the state it was handed.
        state.setLocalMode(false, simulated(true, true, Access::Granted, true));
        QVERIFY(!state.localMode());
        QCOMPARE(state.simulated(), QuillmereSimulatedState{});
        QCOMPARE(state.activeStep(), 1);
        QVERIFY(!state.simulatedFlowComplete());
    }

    void localStepsWalkTheFlow()
    {
        Onboarding state;
        state.setLocalMode(true);
        QCOMPARE(state.activeStep(), 1);
        state.connectLocalDiscord();
        QCOMPARE(state.activeStep(), 2);
        state.connectLocalMicrosoft();
        QCOMPARE(state.activeStep(), 3);
        // Applying turns the access to pending but leaves the step at 3, so accessWaiting is what
        // tells a sent application from one still to be made.
        QVERIFY(state.applyLocally());
        QCOMPARE(state.activeStep(), 3);
        QVERIFY(state.derive(false).accessWaiting);
        // Goes from 3 to 5 because the code was never shown. The pack is still missing, so setup
        // isn't complete at this point.
        state.grantLocalAccess();
        QCOMPARE(state.activeStep(), 5);
        QVERIFY(!state.derive(false).setupComplete);
        QVERIFY(!state.simulatedFlowComplete());

        state.startLocalInstall();
        int unfinished = 0;
        // advanceLocalInstall() returns true only on the call that finishes, and until then the
        // pack must not count as installed. The limit of 100 ends the test if the install never
        // finishes.
        while (!state.advanceLocalInstall()) {
            QVERIFY(!state.localInstalled());
            QVERIFY(++unfinished < 100);
        }
        // At 5 per call, 20 calls reach 100: the first 19 return false and the twentieth returns
        // true, which the loop doesn't count.
        QCOMPARE(unfinished, 19);
        QCOMPARE(state.localProgress(), 100);
        QVERIFY(state.localInstalled());
        QVERIFY(state.derive(false).setupComplete);
        QVERIFY(state.simulatedFlowComplete());
        QVERIFY(state.communityUnlocked(false));
        // The last field stays false when the flow is walked by hand, whereas the "accepted" and
        // "ready" scenarios set it.
        QCOMPARE(state.simulated(), QuillmereSimulatedState({true, true, int(Access::Granted), true, false}));

        // A new install starts from nothing again.
        state.startLocalInstall();
        QCOMPARE(state.localProgress(), 0);
    }

    // An application is sent only when there is no access state yet. In the other rows
    // applyLocally() returns false and must leave the state alone, so a rejected player doesn't
    // become pending again.
    void applicationGoesOutOnce_data()
    {
        QTest::addColumn<Access>("before");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<Access>("after");
        QTest::newRow("not applied yet") << Access::None << true << Access::Pending;
        QTest::newRow("already pending") << Access::Pending << false << Access::Pending;
        QTest::newRow("granted stays") << Access::Granted << false << Access::Granted;
        QTest::newRow("rejected stays") << Access::Rejected << false << Access::Rejected;
    }
    void applicationGoesOutOnce()
    {
        QFETCH(Access, before);
        QFETCH(bool, sent);
        QFETCH(Access, after);
        Onboarding state;
        state.setLocalMode(true, simulated(true, true, before));
        QCOMPARE(state.applyLocally(), sent);
        QCOMPARE(state.localAccess(), int(after));
    }

    void microsoftCountsOnlyWithASignIn_data()
    {
        QTest::addColumn<Onboarding::MicrosoftSignIn>("mode");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("counted");
        // The mode outweighs the flag: being told "connected" counts for nothing while sign-in is
        // unavailable.
        QTest::newRow("unavailable, told connected") << Onboarding::MicrosoftSignIn::Unavailable << true << false;
        QTest::newRow("developer test") << Onboarding::MicrosoftSignIn::DeveloperTest << true << true;
        QTest::newRow("live") << Onboarding::MicrosoftSignIn::Live << true << true;
        QTest::newRow("live, signed out") << Onboarding::MicrosoftSignIn::Live << false << false;
    }
    void microsoftCountsOnlyWithASignIn()
    {
        QFETCH(Onboarding::MicrosoftSignIn, mode);
        QFETCH(bool, connected);
        QFETCH(bool, counted);
        Onboarding state;
        state.setMicrosoftState(mode, connected, "Alex", "message");
        QCOMPARE(state.microsoftConnected(), counted);
        QCOMPARE(state.microsoftMode(), mode);
        // Name and message are kept as given in all rows, even when the account doesn't count as
        // connected, so neither can serve as a sign of a connection.
        QCOMPARE(state.microsoftName(), QString("Alex"));
        QCOMPARE(state.microsoftMessage(), QString("message"));
    }

    void discordKeepsOnlyAFilledInProfile_data()
    {
        QTest::addColumn<QJsonObject>("profile");
        QTest::addColumn<QString>("access");
        QJsonObject noVersion = profileWith("granted");
        noVersion.remove("version");
        QJsonObject noName = profileWith("granted");
        noName["user"] = QJsonObject{{"minecraft_username", "Alex"}};
        QTest::newRow("filled in") << profileWith("granted") << "granted";
        QTest::newRow("no version") << noVersion << "";
        QTest::newRow("no display name") << noName << "";
        // An access word that isn't recognised is treated like a missing field: the whole profile
        // is dropped, not just its access.
        QTest::newRow("unknown access") << profileWith("maybe") << "";
    }
    void discordKeepsOnlyAFilledInProfile()
    {
        QFETCH(QJsonObject, profile);
        QFETCH(QString, access);
        Onboarding state;
        // Starts with a granted simulation and its code shown, so the test can see the session
        // replace the access and hide the code.
        localGranted(state);
        state.toggleCode();
        state.setDiscordState(true, false, profile, "Connected");
        QCOMPARE(state.accessStatus(), access);
        QCOMPARE(state.profile().isEmpty(), access.isEmpty());
        // The status text and the fact that Discord has reported are kept even if the profile is
        // dropped.
        QCOMPARE(state.discordStatus(), QString("Connected"));
        QVERIFY(state.discordKnown());
        // A session state hides the simulation's code.
        QVERIFY(!state.codeVisible());
    }

    void codeCopyAndInstallFollowTheSimulation_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<bool>("realInstall");
        QTest::newRow("nothing told") << Change([](Onboarding&) {}) << false << true;
        QTest::newRow("local, code hidden") << Change(localGranted) << false << false;
        QTest::newRow("local, code shown") << Change([](Onboarding& s) {
            localGranted(s);
            s.toggleCode();
        }) << true << false;
        // Showing the code isn't enough to copy it: access must be granted as well.
        QTest::newRow("local pending, code shown") << Change([](Onboarding& s) {
            s.setLocalMode(true, simulated(true, true, Access::Pending));
            s.toggleCode();
        }) << false << false;
        // The code is toggled after the session arrives, since setDiscordState() hides it. Copying
        // is still refused, so the session itself is what blocks it.
        QTest::newRow("local with a session") << Change([](Onboarding& s) {
            localGranted(s);
            discordGranted(s);
            s.toggleCode();
        }) << false << false;
        QTest::newRow("local with the real pack") << Change([](Onboarding& s) {
            localGranted(s);
            s.toggleCode();
            // Even an empty pack state counts as a report about the real pack, and it switches the
            // install from the simulated to the real one. Copying the code is unaffected.
            s.setPackState({});
        }) << true << true;
    }
    void codeCopyAndInstallFollowTheSimulation()
    {
        QFETCH(Change, change);
        QFETCH(bool, copy);
        QFETCH(bool, realInstall);
        Onboarding state;
        change(state);
        QCOMPARE(state.canCopyCode(), copy);
        QCOMPARE(state.installsRealPack(), realInstall);
    }
};

QUILL_TEST(QuillmereOnboardingTest)
#include "QuillmereOnboardingTest.moc"
