#include <QTest>
#include <functional>

#include "TestRegistry.h"
#include "community/session/QuillmereOnboarding.h"

using Onboarding = QuillmereOnboarding;
using Change = std::function<void(Onboarding&)>;
Q_DECLARE_METATYPE(Change)

namespace {
QJsonObject profileWith(const QString& access, const QString& player = "Alex")
{
    return {{"access", QJsonObject{{"status", access}}}, {"user", QJsonObject{{"minecraft_username", player}}}};
}

void discordGranted(Onboarding& state)
{
    state.discordKnown = true;
    state.discordConnected = true;
    state.profile = profileWith("granted");
}

// The simulation walked through Discord, Microsoft and the application.
void localGranted(Onboarding& state)
{
    state.localMode = true;
    state.localDiscord = true;
    state.localMicrosoft = true;
    state.localAccess = int(Onboarding::Access::Granted);
}

void readyToPlay(Onboarding& state)
{
    discordGranted(state);
    state.microsoftConnected = true;
    state.microsoftName = "alex";
    state.instanceExists = true;
    state.packKnown = true;
    state.packVerified = true;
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
        QTest::newRow("discord not connected") << Change([](Onboarding& s) { s.discordKnown = true; }) << 1;
        QTest::newRow("access pending") << Change([](Onboarding& s) {
            discordGranted(s);
            s.profile = profileWith("pending");
        }) << 3;
        QTest::newRow("granted, no microsoft") << Change(discordGranted) << 2;
        QTest::newRow("granted with microsoft") << Change([](Onboarding& s) {
            discordGranted(s);
            s.microsoftConnected = true;
        }) << 5;
        QTest::newRow("local, microsoft missing") << Change([](Onboarding& s) {
            localGranted(s);
            s.localMicrosoft = false;
        }) << 2;
        QTest::newRow("local, code hidden") << Change(localGranted) << 5;
        QTest::newRow("local, code shown") << Change([](Onboarding& s) {
            localGranted(s);
            s.codeVisible = true;
        }) << 4;
        QTest::newRow("local, access pending") << Change([](Onboarding& s) {
            localGranted(s);
            s.localAccess = int(Onboarding::Access::Pending);
        }) << 3;
    }
    void activeStepFollowsTheFlow()
    {
        QFETCH(Change, change);
        QFETCH(int, step);
        Onboarding state;
        change(state);
        QCOMPARE(state.activeStep(), step);
        QCOMPARE(state.derive(false).step, step);
    }

    void communityUnlocks_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("installing");
        QTest::addColumn<bool>("unlocked");
        QTest::newRow("discord granted") << Change(discordGranted) << false << true;
        QTest::newRow("setup page") << Change([](Onboarding& s) {
            discordGranted(s);
            s.view = Onboarding::View::Setup;
        }) << false << false;
        const Change localInstalled = [](Onboarding& s) {
            localGranted(s);
            s.localInstalled = true;
        };
        QTest::newRow("local flow done") << localInstalled << false << true;
        QTest::newRow("local install running") << localInstalled << true << false;
        QTest::newRow("local on the dashboard") << Change([localInstalled](Onboarding& s) {
            localInstalled(s);
            s.view = Onboarding::View::Dashboard;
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
        QTest::newRow("other player") << Change([](Onboarding& s) {
            readyToPlay(s);
            s.microsoftName = "Steve";
        }) << false << true << false;
        QTest::newRow("pack syncing") << Change([](Onboarding& s) {
            readyToPlay(s);
            s.packSyncing = true;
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
};

QUILL_TEST(QuillmereOnboardingTest)
#include "QuillmereOnboardingTest.moc"
