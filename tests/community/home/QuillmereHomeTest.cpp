/*
 * Checks the home page from outside: state goes in through its setters or a loopback session, and
 * the answers are read from emitted requests, widget texts and enabled flags. One test class
 * covers the play and join gates, one the moment at which the page's content joins it around the
 * first paint, and one the simulated flow of local mode. Each test builds a fresh rig. Outside the
 * first-paint test the home is not put on screen, so visibility is judged relative to the page.
 * Spies record only from their creation on, so where one is created decides which pushes it
 * counts.
 */
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>

#include "HomeRig.h"
#include "TestRegistry.h"
#include "community/session/QuillmereSimulatedState.h"

// Lets gates_data() pass the enum through a test column, which stores its values in a QVariant.
Q_DECLARE_METATYPE(QuillmereHome::MicrosoftSignIn)

namespace {
// Hands every event of its parent to `seen`.
class EventWatch final : public QObject
{
public:
    // Becomes a child of the watched object, so it is deleted with it and needs no owner in the
    // test.
    EventWatch(QObject* parent, std::function<void(QEvent*)> seen) : QObject(parent), m_seen(std::move(seen))
    {
        parent->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        m_seen(event);
        // False lets the event travel on, so the watched object still handles it as usual.
        return false;
    }

private:
    std::function<void(QEvent*)> m_seen;
};

// Builds the object that localState() is compared with. The historical field is fixed to false, so
// this cannot describe the state after the accepted scenario, which sets it to true.
QJsonObject storedState(bool discord, bool microsoft, int access, bool installed = false, int version = 1)
{
    return {{"version", version}, {"discord", discord},     {"microsoft", microsoft},
            {"access", access},   {"installed", installed}, {"historical", false}};
}
// A widget of the home's content, also while that content is still apart from the page.
template <typename T>
T* contentWidget(const HomeRig& rig, const QString& name)
{
    if (T* found = rig.find<T>(name))
        return found;
    // Content that is not attached yet has no parent, so a search below the home misses it and it
    // stands among the application's top-level widgets. The first match wins, which is unambiguous
    // only while a single home with unattached content is alive.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() != "surface")
            continue;
        if (T* found = top->findChild<T*>(name))
            return found;
    }
    return nullptr;
}
}  // namespace

// What may be played: the two gates and what the Play button does with them.
class QuillmereHomeGatesTest : public QObject
{
    Q_OBJECT
private slots:
    // The rows are variations of the first one, where everything holds. Plain play needs a usable
    // Microsoft account, a known and verified pack that is not syncing, and no running game.
    // Joining needs all of that plus granted access and a profile name that matches the Microsoft
    // account, which gates() fixes to Miner_One.
    void gates_data()
    {
        QTest::addColumn<QString>("access");  // empty: no session
        QTest::addColumn<QString>("profileName");
        QTest::addColumn<QuillmereHome::MicrosoftSignIn>("mode");
        QTest::addColumn<bool>("microsoftConnected");
        QTest::addColumn<bool>("packKnown");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<bool>("syncing");
        QTest::addColumn<bool>("gameBusy");
        QTest::addColumn<bool>("connectionButton");
        QTest::addColumn<bool>("canPlay");
        QTest::addColumn<bool>("canJoin");

        const auto live = HomeSignIn::Live;
        QTest::newRow("everything holds")
            << "granted"
            << "Miner_One" << live << true << true << true << false << false << false << true << true;
        // The profile's miner_one and the account's Miner_One count as the same player, because
        // the comparison ignores case.
        QTest::newRow("names differ only in case")
            << "granted"
            << "miner_one" << live << true << true << true << false << false << false << true << true;
        QTest::newRow("names differ") << "granted"
                                      << "Builder_Two" << live << true << true << true << false << false << false
                                      << true << false;
        QTest::newRow("guild_required is no access")
            << "guild_required"
            << "Miner_One" << live << true << true << true << false << false << false << true << false;
        QTest::newRow("pending") << "pending"
                                 << "Miner_One" << live << true << true << true << false << false << false << true
                                 << false;
        // Without a session playing stays possible and only joining is closed; the last row shows
        // how a connection button changes that.
        QTest::newRow("no session") << ""
                                    << "" << live << true << true << true << false << false << false << true << false;
        // The connected flag stays true here, so it is the mode alone that closes both gates.
        QTest::newRow("mode unavailable ignores connected") << "granted"
                                                            << "Miner_One" << HomeSignIn::Unavailable << true << true
                                                            << true << false << false << false << false << false;
        QTest::newRow("microsoft not connected")
            << "granted"
            << "Miner_One" << live << false << true << true << false << false << false << false << false;
        // With packKnown false the pack setter is not called at all, so this row checks the home's
        // starting state and not a reported failure.
        QTest::newRow("no pack state") << "granted"
                                       << "Miner_One" << live << true << false << false << false << false << false
                                       << false << false;
        QTest::newRow("pack not verified")
            << "granted"
            << "Miner_One" << live << true << true << false << false << false << false << false << false;
        QTest::newRow("pack syncing") << "granted"
                                      << "Miner_One" << live << true << true << true << true << false << false << false
                                      << false;
        QTest::newRow("game busy") << "granted"
                                   << "Miner_One" << live << true << true << true << false << true << false << false
                                   << false;
        QTest::newRow("connection button, setup complete")
            << "granted"
            << "Miner_One" << live << true << true << true << false << false << true << true << true;
        // The inputs equal the no-session row except for the button. Its presence makes even plain
        // play wait for a complete setup, so canPlay turns from true to false.
        QTest::newRow("connection button, setup incomplete")
            << ""
            << "" << live << true << true << true << false << false << true << false << false;
    }

    void gates()
    {
        QFETCH(QString, access);
        QFETCH(QString, profileName);
        QFETCH(QuillmereHome::MicrosoftSignIn, mode);
        QFETCH(bool, microsoftConnected);
        QFETCH(bool, packKnown);
        QFETCH(bool, verified);
        QFETCH(bool, syncing);
        QFETCH(bool, gameBusy);
        QFETCH(bool, connectionButton);
        QFETCH(bool, canPlay);
        QFETCH(bool, canJoin);

        HomeRig rig;
        // An empty access attaches nothing. Otherwise attachSession() returns only after the
        // session has stopped being busy, so the gates below are read with the profile already
        // loaded.
        if (!access.isEmpty())
            QVERIFY(rig.attachSession(FakeCommunitySite::profile(access, profileName)));
        rig.home->setMicrosoftSignInState(mode, microsoftConnected, "Miner_One", {});
        if (packKnown)
            rig.home->setPackState(verified, syncing, "1.4", "Pack", 50, {});
        rig.home->setGameBusy(gameBusy);
        if (connectionButton)
            rig.home->createConnectionButton();

        QCOMPARE(rig.home->canPlayMinecraft(), canPlay);
        QCOMPARE(rig.home->canLaunchGame(), canJoin);
        QSignalSpy played(rig.home.get(), &QuillmereHome::playRequested);
        QSignalSpy localPlay(rig.home.get(), &QuillmereHome::localPlayRequested);
        // The first click comes with joining switched off, the second with it on. Qt's click()
        // does nothing on a disabled button, so a closed gate shows as a missing request.
        rig.button("play")->click();
        rig.home->setJoinOnPlay(true);
        QCOMPARE(rig.button("play")->isEnabled(), canJoin);
        rig.button("play")->click();
        // Each request carries whether to join. With everything open the list is false, true; with
        // differing names it is just false, because the second click meets a disabled button.
        QList<bool> expected;
        if (canPlay)
            expected << false;
        if (canJoin)
            expected << true;
        // The sizes are compared first, and a mismatch ends the test, so the loop cannot read past
        // the recorded requests.
        QCOMPARE(played.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(played.at(i).at(0).toBool(), expected.at(i));
        // Local mode is off, so the simulation's own play request must stay silent.
        QCOMPARE(localPlay.size(), 0);
    }

    void joinReadyTextNamesTheMicrosoftAccount()
    {
        HomeRig rig;
        // The two spellings differ so that the text reveals its source: it shows the Microsoft
        // account's name, not the profile's.
        QVERIFY(rig.attachSession(FakeCommunitySite::profile("granted", "miner_one")));
        rig.pushReadyGame("Miner_One");
        rig.home->setJoinOnPlay(true);
        QCOMPARE(rig.label("helpText"), "Ready to join Quillmere as Miner_One.");
        QCOMPARE(rig.button("play")->toolTip(), "Join the Quillmere Beta server directly.");
    }

    void profileFailingValidationCountsAsNoAccess()
    {
        HomeRig rig;
        QJsonObject profile = FakeCommunitySite::profile("granted", "Builder_Two");
        // The profile still says granted and still carries the matching name. Without its version
        // it is refused as a whole, so the community stays locked and step 3 asks for a refresh.
        profile.remove("version");
        rig.home->setDiscordState(true, false, profile, {});
        rig.pushReadyGame();
        QVERIFY(!rig.home->communityUnlocked());
        QVERIFY(!rig.home->canLaunchGame());
        QCOMPARE(rig.home->activeStep(), 3);
        QCOMPARE(rig.label("heading"), "Verify your Quillmere access");
        QCOMPARE(rig.label("detail3"), "Refresh to verify your profile.");
        QCOMPARE(rig.kind("status3"), "neutral");
    }

    void setupCompletionIsAnnouncedOnceEachWay_data()
    {
        QTest::addColumn<QString>("lost");
        for (const char* part : {"discord", "microsoft", "access", "pack"})
            QTest::newRow(part) << part;
    }

    void setupCompletionIsAnnouncedOnceEachWay()
    {
        QFETCH(QString, lost);
        HomeRig rig;
        QSignalSpy completion(rig.home.get(), &QuillmereHome::setupCompletionChanged);
        const QJsonObject granted = FakeCommunitySite::profile("granted", "Builder_Two");
        rig.home->setDiscordState(true, false, granted, {});
        rig.pushReadyGame();
        // The pack push inside pushReadyGame() supplies the last missing part, so the pushes
        // before it announce nothing.
        QCOMPARE(completion.size(), 1);
        QCOMPARE(completion.at(0).at(0).toBool(), true);
        // Pushing the same state again, or a game state that has no part in the setup, must not
        // repeat the announcement.
        rig.pushReadyGame();
        rig.home->setGameBusy(false);
        QCOMPARE(completion.size(), 1);

        // Each branch takes one part away and leaves the other three in place, which shows that
        // losing a single one ends completion.
        if (lost == "discord")
            rig.home->setDiscordState(false, false, {}, {});
        else if (lost == "microsoft")
            rig.home->setMicrosoftSignInState(HomeSignIn::Live, false, {}, {});
        else if (lost == "access")
            rig.home->setDiscordState(true, false, FakeCommunitySite::profile("revoked"), {});
        else
            rig.home->setPackState(false, false, "1.4", "Pack", -1, {});
        // One more push after the loss must not announce it again, so the total is two: one for
        // each direction.
        rig.home->setGameBusy(true);
        QCOMPARE(completion.size(), 2);
        QCOMPARE(completion.at(1).at(0).toBool(), false);
    }

    // Changes pushed in a batch show only where they end: a completion that comes and goes inside it is never
    // announced, the page keeps its texts until the last batch ends, and then matches a page told each change.
    void aBatchShowsOnlyWhereItsChangesEnd()
    {
        HomeRig batched;
        HomeRig told;
        QSignalSpy completion(batched.home.get(), &QuillmereHome::setupCompletionChanged);
        const QString heading = batched.label("heading");
        const QString detail = batched.label("detail1");
        // Completes the setup, disconnects Discord, then connects it again with a pending profile.
        // A home told each change announces true and then false; a batched one sees only the
        // pending end and announces nothing.
        auto push = [](HomeRig& rig) {
            rig.home->setDiscordState(true, false, FakeCommunitySite::profile("granted", "Builder_Two"), {});
            rig.pushReadyGame();
            rig.home->setDiscordState(false, false, {}, {});
            rig.home->setDiscordState(true, false, FakeCommunitySite::profile("pending", "Builder_Two"), {});
        };
        {
            const QuillmereHome::RefreshBatch outer(batched.home.get());
            {
                // Batches nest: the end of this inner one must leave the page untouched as long as
                // the outer one is open, which the two checks after it confirm.
                const QuillmereHome::RefreshBatch inner(batched.home.get());
                push(batched);
            }
            QCOMPARE(batched.label("heading"), heading);
            QCOMPARE(batched.label("detail1"), detail);
        }
        QSignalSpy toldCompletion(told.home.get(), &QuillmereHome::setupCompletionChanged);
        push(told);
        QCOMPARE(toldCompletion.size(), 2);
        QCOMPARE(completion.size(), 0);
        // Shows that the end of the outer batch really refreshed the page, before its texts are
        // compared with those of the other home.
        QVERIFY(batched.label("heading") != heading);
        for (const char* name : {"heading", "detail1", "detail2", "detail3"})
            QCOMPARE(batched.label(name), told.label(name));
        QCOMPARE(batched.home->activeStep(), told.home->activeStep());
    }

    void sessionChangesReachTheHome()
    {
        HomeRig rig;
        QVERIFY(rig.attachSession(FakeCommunitySite::profile("pending")));
        // Pending access makes step 3 the active one although no Microsoft account was pushed.
        // Once access is granted, the Microsoft step, number 2, is the one still open and takes
        // over.
        QCOMPARE(rig.home->activeStep(), 3);
        QCOMPARE(rig.kind("number3"), "waiting");
        // The site's answer is exchanged before refresh() asks for the profile. The reply comes in
        // through the event loop, so the test has to wait for the home to unlock.
        rig.site.routeJson("GET", "profile", FakeCommunitySite::profile("granted"));
        rig.session->refresh();
        QVERIFY(QTest::qWaitFor([&] { return rig.home->communityUnlocked(); }, 10000));
        QCOMPARE(rig.home->activeStep(), 2);
        QCOMPARE(rig.label("detail1"), "Builder_Two");
    }

    void controlsAskForTheirPages_data()
    {
        // The view travels as a plain int and is cast back in the test, so this enum needs no
        // metatype declaration.
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("page");
        const int standalone = int(HomeView::Standalone);
        QTest::newRow("mods") << standalone << "mods"
                              << "mods";
        QTest::newRow("shaders") << standalone << "shaders"
                                 << "shaderpacks";
        QTest::newRow("instance settings") << standalone << "instanceSettings"
                                           << "settings";
        QTest::newRow("news") << standalone << "news"
                              << "news";
        QTest::newRow("help") << standalone << "help"
                              << "wiki";
        QTest::newRow("start setup") << int(HomeView::Dashboard) << "startSetup"
                                     << "setup";
        // The same control leads both ways: from the dashboard to the setup page, and from the
        // setup view back home.
        QTest::newRow("dashboard toggle") << int(HomeView::Dashboard) << "setupToggle"
                                          << "setup";
        QTest::newRow("setup toggle") << int(HomeView::Setup) << "setupToggle"
                                      << "home";
    }

    void controlsAskForTheirPages()
    {
        QFETCH(int, view);
        QFETCH(QString, control);
        QFETCH(QString, page);
        HomeRig rig{HomeView(view)};
        QSignalSpy asked(rig.home.get(), &QuillmereHome::instanceToolRequested);
        // A programmatic click needs an enabled button but not a visible one, so the home does not
        // have to be shown.
        rig.button(control)->click();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).at(0).toString(), page);
    }

    void linksGoToTheSessionsSite()
    {
        HomeRig rig;
        QVERIFY(rig.attachSession(FakeCommunitySite::profile("none")));
        QSignalSpy links(rig.home.get(), &QuillmereHome::linkRequested);
        // With access none the button opens the application page, while a pending profile would
        // lead to a refresh. Both expected addresses are built from the session's origin, so an
        // address fixed in the home would fail.
        rig.button("access")->click();
        rig.button("site")->click();
        QCOMPARE(links.size(), 2);
        QCOMPARE(links.at(0).at(0).toUrl(), QUrl(rig.site.origin().toString() + "/candidature"));
        QCOMPARE(links.at(1).at(0).toUrl(), rig.site.origin());
    }

    void microsoftStepDoesNothingWhileAGameRuns()
    {
        HomeRig rig;
        rig.home->setMicrosoftSignInState(HomeSignIn::Live, false, {}, {});
        QSignalSpy signIn(rig.home.get(), &QuillmereHome::microsoftSignInRequested);
        rig.button("microsoft")->click();
        QCOMPARE(signIn.size(), 1);
        rig.home->setGameBusy(true);
        QVERIFY(!rig.button("microsoft")->isEnabled());
        // Emits the clicked signal directly, past the disabled button's own refusal. The count
        // stays at one only if the home's handler checks for the running game itself and does not
        // rely on the button being disabled.
        QMetaObject::invokeMethod(rig.button("microsoft"), "clicked", Q_ARG(bool, false));
        QCOMPARE(signIn.size(), 1);
    }
};

// The home that the main window shows: its first frame is the plain page, its content comes right after, made
// apart so that the first frame neither styles nor lays it out; feedback brings it in at once.
class QuillmereHomeFirstPaintTest : public QObject
{
    Q_OBJECT
private slots:
    void contentFollowsTheFirstPaint_data()
    {
        QTest::addColumn<QString>("feedback");
        QTest::addColumn<bool>("inPageAtFirstPaint");
        // showFeedback() is called in both rows, so this one also checks that an empty message
        // does not pull the content into the page early.
        QTest::newRow("nothing to tell") << QString() << false;
        QTest::newRow("feedback before the show") << QString("The game could not start.") << true;
    }
    void contentFollowsTheFirstPaint()
    {
        QFETCH(QString, feedback);
        QFETCH(bool, inPageAtFirstPaint);
        HomeRig rig(HomeView::Dashboard, QuillmereHome::Content::AfterFirstPaint);
        rig.home->showFeedback(feedback);
        // The surface is found below the home only once it is attached, so its absence means that
        // the content is still apart.
        QCOMPARE(rig.find("surface") != nullptr, inPageAtFirstPaint);
        // Taken before the show and compared again at the end, which proves that the content is
        // moved into the page and not built a second time.
        QPushButton* play = contentWidget<QPushButton>(rig, "play");
        QVERIFY(play);
        bool painted = false;
        // Both flags start at the opposite of the expected answer. If false is expected they start
        // as true, so a watch that records nothing fails the comparisons below.
        bool surfaceAtFirstPaint = !inPageAtFirstPaint;
        bool playStyledAtFirstPaint = !inPageAtFirstPaint;
        auto* watch = new EventWatch(rig.home.get(), [&](QEvent* event) {
            // An event filter runs before the watched object handles the event, so this captures
            // the state just as the first frame is about to be drawn. Later paints are ignored,
            // since the content may have joined by then.
            if (event->type() == QEvent::Paint && !painted) {
                painted = true;
                const QWidget* surface = rig.find("surface");
                surfaceAtFirstPaint = surface && surface->isVisible();
                // Styled by the page's sheet: polished with the page's own style.
                playStyledAtFirstPaint =
                    play->style() == rig.home->style() && play->testAttribute(Qt::WA_WState_Polished);
            }
        });
        Q_UNUSED(watch);
        rig.home->resize(900, 640);
        rig.home->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.home.get()));
        QTRY_VERIFY_WITH_TIMEOUT(painted, 5000);
        QCOMPARE(surfaceAtFirstPaint, inPageAtFirstPaint);
        QCOMPARE(playStyledAtFirstPaint, inPageAtFirstPaint);
        // The content arrives some time after the first paint, so its arrival is polled for and
        // not expected at once.
        QTRY_VERIFY_WITH_TIMEOUT(rig.find("surface") && rig.find("surface")->isVisible(), 5000);
        QCOMPARE(rig.button("play"), play);
        QVERIFY(play->isVisible());
        QCOMPARE(rig.shown("feedback"), !feedback.isEmpty());
    }

    // Content the page never attached goes with the page.
    void unattachedContentGoesWithThePage()
    {
        auto rig = std::make_unique<HomeRig>(HomeView::Dashboard, QuillmereHome::Content::AfterFirstPaint);
        // A QPointer turns null when its object is destroyed, which is how the deletion is seen
        // below.
        QPointer<QPushButton> play = contentWidget<QPushButton>(*rig, "play");
        QVERIFY(play);
        QVERIFY(!rig->button("play"));
        // No event loop runs between this and the check, so a deletion that was merely queued
        // would not pass.
        rig.reset();
        QVERIFY(!play);
    }
};

// The simulated flow of local mode.
class QuillmereHomeLocalTest : public QObject
{
    Q_OBJECT
private slots:
    void storedStateIsRestored_data()
    {
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<QJsonObject>("restored");
        // The missing Microsoft account lowers the stored access from 3 to 0, and the absent
        // installed and historical fields come back as false.
        QTest::newRow("access needs both accounts")
            << QJsonObject{{"version", 1}, {"discord", true}, {"microsoft", false}, {"access", 3}}
            << storedState(true, false, 0);
        QTest::newRow("complete") << storedState(true, true, 3, true) << storedState(true, true, 3, true);
        // Only the bad value is replaced: access 6 becomes 0, while both accounts and the
        // installed pack are kept.
        QTest::newRow("access out of range") << storedState(true, true, 6, true) << storedState(true, true, 0, true);
        QTest::newRow("negative access") << storedState(true, true, -1) << storedState(true, true, 0);
        // Version 2 discards the whole state, valid fields included, and a missing version does
        // the same. What remains is the starting state, which carries version 1.
        QTest::newRow("other version") << storedState(true, true, 3, true, 2) << storedState(false, false, 0);
        QTest::newRow("no version") << QJsonObject{{"discord", true}} << storedState(false, false, 0);
    }

    void storedStateIsRestored()
    {
        QFETCH(QJsonObject, stored);
        QFETCH(QJsonObject, restored);
        HomeRig rig;
        QSignalSpy changed(rig.home.get(), &QuillmereHome::localStateChanged);
        rig.home->setLocalMode(true, stored);
        QCOMPARE(rig.home->localState(), restored);
        // Restoring does not count as a change, so nothing is announced, even in the rows where
        // the stored values were corrected.
        QCOMPARE(changed.size(), 0);
        QCOMPARE(rig.label("detail1"), restored.value("discord").toBool() ? "Demo account" : "Your Quillmere identity");
    }

    void storedTextReadsAsAnObject_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonObject>("object");
        QTest::newRow("object") << "{\"version\":1,\"discord\":true}" << QJsonObject{{"version", 1}, {"discord", true}};
        // An array is valid JSON but not an object, so it reads as an empty object just like text
        // that does not parse.
        QTest::newRow("array") << "[{\"version\":1}]" << QJsonObject();
        QTest::newRow("not JSON") << "version=1" << QJsonObject();
        QTest::newRow("empty") << "" << QJsonObject();
    }

    void storedTextReadsAsAnObject()
    {
        QFETCH(QString, text);
        QFETCH(QJsonObject, object);
        QCOMPARE(QuillmereSimulatedState::storedObject(text), object);
    }

    void acceptedKeepsTheInstalledPack_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("installed");
        // The accepted scenario grants access but takes the pack as it finds it: not installed
        // after pending, installed after pending-ready.
        QTest::newRow("after pending") << "pending" << false;
        QTest::newRow("after pending-ready") << "pending-ready" << true;
    }

    void acceptedKeepsTheInstalledPack()
    {
        QFETCH(QString, before);
        QFETCH(bool, installed);
        HomeRig rig;
        rig.home->setLocalMode(true, {});
        QSignalSpy changed(rig.home.get(), &QuillmereHome::localStateChanged);
        rig.home->setLocalScenario(before);
        rig.home->setLocalScenario("accepted");
        // One announcement for each scenario, so the last one describes the state after accepted.
        QCOMPARE(changed.size(), 2);
        const QJsonObject state = changed.last().at(0).toJsonObject();
        QCOMPARE(state.value("installed").toBool(), installed);
        QCOMPARE(state.value("access").toInt(), int(QuillmereHome::Access::Granted));
        QCOMPARE(state.value("historical").toBool(), true);
        // isHidden() looks at the badge's own flag, so it works although the home is not on
        // screen.
        QVERIFY(!rig.find("historicalBadge")->isHidden());
    }

    void unknownScenariosChangeNothing()
    {
        HomeRig rig;
        // Local mode is still off, so the scenario has to leave the starting state untouched.
        rig.home->setLocalScenario("ready");
        QCOMPARE(rig.home->localState(), storedState(false, false, 0));
        rig.home->setLocalMode(true, {});
        QSignalSpy changed(rig.home.get(), &QuillmereHome::localStateChanged);
        // Ids must match exactly: a capital letter, nothing at all and a trailing space are all
        // ignored.
        for (const char* id : {"Ready", "", "ready "})
            rig.home->setLocalScenario(id);
        // The list's first item carries no scenario.
        auto* scenarios = rig.find<QComboBox>("scenarios");
        // Item 3 applies its scenario and going back to item 0 applies none. The single recorded
        // change therefore covers the list as well as the ids tried above.
        scenarios->setCurrentIndex(3);
        scenarios->setCurrentIndex(0);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toJsonObject(), storedState(true, true, 0));
        QCOMPARE(scenarios->itemText(3), "Access application");
    }

    void installSimulationRunsTwentyTicks()
    {
        HomeRig rig;
        // Both accounts and the access are in place but no pack, so installing is the step left to
        // simulate.
        rig.home->setLocalMode(true, storedState(true, true, 3));
        auto* progress = rig.find<QProgressBar>("installationProgress");
        QSignalSpy values(progress, &QProgressBar::valueChanged);
        QSignalSpy changed(rig.home.get(), &QuillmereHome::localStateChanged);
        rig.button("install")->click();
        QVERIFY(rig.shown("installationProgress"));
        QCOMPARE(progress->format(), QString::fromUtf8("Simulation · %p%"));
        QCOMPARE(rig.button("install")->text(), "Simulation in progress");
        QVERIFY(!rig.button("install")->isEnabled());
        // The simulated state is announced once, when the installation is done, so the first
        // signal also marks the end of the run.
        QVERIFY(QTest::qWaitFor([&] { return changed.size() > 0; }, 5000));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toJsonObject().value("installed").toBool(), true);
        // QProgressBar emits valueChanged only for a value that differs from the current one.
        // Twenty signals ending at 100 mean five per cent a tick on average, with no extra jump
        // from resetting the bar.
        QCOMPARE(values.size(), 20);
        QCOMPARE(values.last().at(0).toInt(), 100);
        QVERIFY(!rig.shown("installationProgress"));
        QVERIFY(!rig.shown("install"));
    }

    void packStateTakesOverTheInstallButton()
    {
        HomeRig rig;
        rig.home->setLocalMode(true, storedState(true, true, 3));
        QSignalSpy asked(rig.home.get(), &QuillmereHome::installRequested);
        rig.button("install")->click();
        QVERIFY(rig.shown("installationProgress"));
        // A pushed pack state ends the running simulation even though it reports nothing
        // installed. From then on the same button asks for a real install and starts no more
        // ticks.
        rig.home->setPackState(false, false, {}, "Not installed", -1, {});
        QVERIFY(!rig.shown("installationProgress"));
        rig.button("install")->click();
        QCOMPARE(asked.size(), 1);
        QVERIFY(!rig.shown("installationProgress"));
    }

    void withoutLocalModeInstallIsAskedFor()
    {
        HomeRig rig;
        // The first flag says that the community instance is absent; the install button must still
        // pass the request on instead of simulating it.
        rig.home->setState(false, true, false);
        QSignalSpy asked(rig.home.get(), &QuillmereHome::installRequested);
        rig.button("install")->click();
        QCOMPARE(asked.size(), 1);
    }

    void stepButtonsWalkTheFlow()
    {
        HomeRig rig;
        // An empty stored object begins the flow at its start, with neither account connected.
        rig.home->setLocalMode(true, {});
        QSignalSpy changed(rig.home.get(), &QuillmereHome::localStateChanged);
        rig.button("discord")->click();
        QCOMPARE(rig.home->activeStep(), 2);
        rig.button("microsoft")->click();
        QCOMPARE(rig.home->activeStep(), 3);
        QVERIFY(rig.shown("sponsor"));
        rig.button("access")->click();
        QCOMPARE(rig.kind("status3"), "waiting");
        QCOMPARE(rig.label("status3"), "Pending");
        QVERIFY(!rig.shown("sponsor"));
        // The button is hidden by now, but click() only asks whether a button is enabled. Its
        // handler therefore still moves the simulated access from pending to granted.
        rig.button("sponsor")->click();
        // Discord, Microsoft, access and sponsor each announced one change.
        QCOMPARE(changed.size(), 4);
        QCOMPARE(changed.last().at(0).toJsonObject(), storedState(true, true, 3));
        // The code step, number 4, is passed over and becomes active only when its toggle is used.
        QCOMPARE(rig.home->activeStep(), 5);

        QApplication::clipboard()->clear();
        // The code is not revealed yet, so copying must leave the cleared clipboard empty.
        rig.button("copyCode")->click();
        QVERIFY(QApplication::clipboard()->text().isEmpty());
        rig.button("codeToggle")->click();
        QCOMPARE(rig.home->activeStep(), 4);
        // Opening the code makes step 4 the active one without marking it as done or waiting.
        QCOMPARE(rig.kind("number4"), "neutral");
        QCOMPARE(rig.find("step4")->property("active").toBool(), true);
        QVERIFY(rig.shown("codeValue"));
        rig.button("copyCode")->click();
        QCOMPARE(QApplication::clipboard()->text(), rig.label("codeValue"));
        QCOMPARE(QApplication::clipboard()->text(), "DYYSCGIJHSZOT");
    }

    void completeSimulationPlaysLocally()
    {
        HomeRig rig;
        // An unavailable Microsoft sign-in closes the real play gate. Here the completed
        // simulation has to be enough, and the click must raise the local request only.
        rig.home->setMicrosoftSignInState(HomeSignIn::Unavailable, false, {}, {});
        rig.home->setLocalMode(true, storedState(true, true, 3, true));
        QSignalSpy played(rig.home.get(), &QuillmereHome::playRequested);
        QSignalSpy localPlay(rig.home.get(), &QuillmereHome::localPlayRequested);
        QVERIFY(rig.button("play")->isEnabled());
        rig.button("play")->click();
        QCOMPARE(localPlay.size(), 1);
        QCOMPARE(played.size(), 0);
        QVERIFY(rig.home->communityUnlocked());
        QCOMPARE(rig.label("heading"), "Quillmere");
        // A running game blocks the simulated play as well, so the second click adds nothing to
        // the count.
        rig.home->setGameBusy(true);
        rig.button("play")->click();
        QCOMPARE(localPlay.size(), 1);
    }

    void dashboardNeverOpensTheCommunityLocally()
    {
        HomeRig rig{HomeView::Dashboard};
        // This same state unlocks the community in the standalone view; on the dashboard it stays
        // locked and the message remains.
        rig.home->setLocalMode(true, storedState(true, true, 3, true));
        QVERIFY(!rig.home->communityUnlocked());
        QVERIFY(rig.find("dashboardMessage")->isVisibleTo(rig.home.get()));
    }

    void sessionWinsOverTheSimulation()
    {
        HomeRig rig;
        // The simulation is complete before the session is attached, so anything it still
        // contributed afterwards would show in the checks below.
        rig.home->setLocalMode(true, storedState(true, true, 3, true));
        QVERIFY(rig.shown("scenarios"));
        QVERIFY(rig.attachSession(FakeCommunitySite::profile("none")));
        QVERIFY(!rig.shown("scenarios"));
        QVERIFY(!rig.shown("resetPreview"));
        QVERIFY(rig.shown("discordSessionConnect"));
        // The stored simulation had finished every step, so step 3 can only come from the
        // session's profile, whose access is none.
        QCOMPARE(rig.home->activeStep(), 3);
        QSignalSpy changed(rig.home.get(), &QuillmereHome::localStateChanged);
        QSignalSpy disconnectAsked(rig.home.get(), &QuillmereHome::discordDisconnectRequested);
        // The button now acts on the real session: it asks for a disconnect and leaves the
        // simulated state as it is.
        rig.button("discordSessionConnect")->click();
        QCOMPARE(disconnectAsked.size(), 1);
        QCOMPARE(changed.size(), 0);
    }
};

QUILL_TEST(QuillmereHomeGatesTest)
QUILL_TEST(QuillmereHomeLocalTest)
QUILL_TEST(QuillmereHomeFirstPaintTest)
#include "QuillmereHomeTest.moc"
