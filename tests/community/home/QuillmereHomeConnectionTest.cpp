/*
 * Drives the home's side-bar button through state pushed into the home, and checks what the button
 * shows and asks for. Account and pack state go in through the home's setters, the result is read
 * from the button's text, icon, menu and properties, and signal spies record which request a click
 * or menu action sends. The last two tests look the other way: at how the page's own step list and
 * dashboard text give way once such a button exists.
 */
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>

#include "HomeRig.h"
#include "TestRegistry.h"

namespace {
// The side-bar button, placed in a window of its own as the workspace would.
struct ConnectionRig : HomeRig
{
    // As the button's parent the side bar deletes it, and as a member of the derived rig it is
    // destroyed before the home in the base.
    QWidget sidebar;
    QPushButton* connection = nullptr;

    ConnectionRig()
    {
        connection = home->createConnectionButton();
        connection->setParent(&sidebar);
        sidebar.show();
    }

    QString progress() const { return connection->property("progress").toString(); }
    // Counts what a user could pick, so hidden actions and separators are left out.
    int entries() const
    {
        int count = 0;
        for (QAction* action : connection->actions())
            count += action->isVisible() && !action->isSeparator() ? 1 : 0;
        return count;
    }
    // Settles Discord and access only. Microsoft and the pack stay as they were, which leaves a
    // fresh rig at partial.
    void granted() { home->setDiscordState(true, false, FakeCommunitySite::profile("granted"), {}); }
};
}  // namespace

// The side-bar connection button: its states, texts, targets and menu.
class QuillmereHomeConnectionTest : public QObject
{
    Q_OBJECT
private slots:
    void walksFromStartToUpdate()
    {
        ConnectionRig rig;
        QCOMPARE(rig.progress(), "start");
        QVERIFY(!rig.connection->icon().pixmap(16, 16).isNull());
        QCOMPARE(rig.connection->text(), "Connect Discord");
        QCOMPARE(rig.connection->menu(), nullptr);

        rig.home->setDiscordState(true, false, FakeCommunitySite::profile("pending"), {});
        QCOMPARE(rig.progress(), "partial");
        QVERIFY(!rig.connection->icon().isNull());

        rig.granted();
        // The second flag marks the pack as syncing. A verified pack counts as complete for the
        // button even while it updates, although the same flag blocks playing.
        rig.home->setPackState(true, true, "1.4", "Updating", 10, {});
        rig.home->setMicrosoftSignInState(HomeSignIn::Live, true, "Builder_Two", {});
        QCOMPARE(rig.progress(), "complete");
        QVERIFY(rig.connection->icon().isNull());
        QVERIFY(rig.connection->menu());
        QCOMPARE(rig.connection->text(), "All set?");
        QCOMPARE(rig.connection->accessibleName(), "You're connected!");
        QVERIFY(rig.connection->isEnabled());

        // A left click opens the menu (closed again at once so the click returns).
        QMenu* shownMenu = nullptr;
        // Queued before the click because the open menu runs its own event loop, and mouseClick
        // returns only once that menu has closed; the timer fires inside that loop.
        QTimer::singleShot(0, rig.connection, [&] {
            shownMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (shownMenu)
                shownMenu->close();
        });
        // Fallback for a menu that opens after the first timer has fired, which would otherwise
        // keep the click waiting. It uses no locals, so it may also run during the waits below.
        QTimer::singleShot(2000, rig.connection, [] {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        });
        QTest::mouseClick(rig.connection, Qt::LeftButton);
        QCOMPARE(shownMenu, rig.connection->menu());

        // The texts alternate while it stays complete.
        QVERIFY(QTest::qWaitFor([&] { return rig.connection->text() == "You're connected!"; }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return rig.connection->text() == "All set?"; }, 5000));

        QSignalSpy install(rig.home.get(), &QuillmereHome::installRequested);
        // Pack 1.4 is verified and 1.5 is on offer, which moves the button from complete to
        // update. Its menu goes, so a click asks for the install directly.
        rig.home->setPackState(true, false, "1.4", "Verified", -1, "1.5");
        QCOMPARE(rig.progress(), "update");
        QCOMPARE(rig.connection->menu(), nullptr);
        QCOMPARE(rig.connection->text(), "Pack update available");
        QCOMPARE(rig.connection->toolTip(), "Pack 1.5 is available. Click to update.");
        // Gives an alternation left running from the complete state time to overwrite the text,
        // which would show in the next check.
        QTest::qWait(100);
        QCOMPARE(rig.connection->text(), "Pack update available");
        rig.connection->click();
        QCOMPARE(install.size(), 1);
    }

    void rightClickOffersFiveEntriesInEveryState_data()
    {
        QTest::addColumn<QString>("state");
        for (const char* state : {"start", "partial", "complete", "update"})
            QTest::newRow(state) << state;
    }

    void rightClickOffersFiveEntriesInEveryState()
    {
        QFETCH(QString, state);
        ConnectionRig rig;
        // The states build on each other: granted access alone is partial, a Microsoft account and
        // a verified pack make it complete, and version 1.5 on offer turns that into update.
        if (state != "start")
            rig.granted();
        if (state == "complete" || state == "update") {
            rig.home->setMicrosoftSignInState(HomeSignIn::Live, true, "Builder_Two", {});
            rig.home->setPackState(true, false, "1.4", "Verified", -1, state == "update" ? "1.5" : "");
        }
        QCOMPARE(rig.progress(), state);
        // With this policy Qt fills the right-click menu from the widget's own actions, so
        // counting those counts the menu's entries.
        QCOMPARE(rig.connection->contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(rig.entries(), 5);
    }

    void menuEntriesFollowTheState()
    {
        ConnectionRig rig;
        rig.granted();
        rig.home->setMicrosoftSignInState(HomeSignIn::Live, true, "Builder_Two", {});
        rig.home->setPackState(true, false, "1.4", "Verified", -1, {});
        QList<QAction*> actions;
        for (QAction* action : rig.connection->actions()) {
            if (action->isVisible() && !action->isSeparator())
                actions.append(action);
        }
        // Comes before the lookups by position, which need all five entries.
        QCOMPARE(actions.size(), 5);
        QCOMPARE(actions.at(0)->text(), "Refresh my access");
        QCOMPARE(actions.at(4)->text(), "Update the pack");
        for (QAction* action : actions)
            QVERIFY2(action->isEnabled(), qPrintable(action->text()));
        QSignalSpy refreshAsked(rig.home.get(), &QuillmereHome::discordRefreshRequested);
        QSignalSpy disconnectAsked(rig.home.get(), &QuillmereHome::discordDisconnectRequested);
        QSignalSpy signIn(rig.home.get(), &QuillmereHome::microsoftSignInRequested);
        // Positions 0, 2 and 3 are refresh, Microsoft sign-in and Discord disconnect, and each
        // must raise its own request exactly once.
        actions.at(0)->trigger();
        actions.at(2)->trigger();
        actions.at(3)->trigger();
        QCOMPARE(refreshAsked.size(), 1);
        QCOMPARE(signIn.size(), 1);
        QCOMPARE(disconnectAsked.size(), 1);

        // The pointers collected earlier are asked again, so the home has to update its existing
        // actions in place when the state changes.
        rig.home->setDiscordState(false, false, {}, {});
        QVERIFY(!actions.at(0)->isEnabled());
        QVERIFY(!actions.at(3)->isEnabled());
    }

    void aDisabledTargetDisablesTheButton()
    {
        ConnectionRig rig;
        rig.granted();
        rig.home->setMicrosoftSignInState(HomeSignIn::Live, false, {}, {});
        QCOMPARE(rig.connection->text(), "Connect Microsoft");
        QVERIFY(rig.connection->isEnabled());
        // The button stands for the Microsoft step here, and that step is closed while a game
        // runs, so the button has to close with it.
        rig.home->setGameBusy(true);
        QVERIFY(!rig.connection->isEnabled());
    }

    void pendingAccessRefreshesInsteadOfOpeningTheSite()
    {
        ConnectionRig rig;
        QVERIFY(rig.attachSession(FakeCommunitySite::profile("pending")));
        rig.home->setMicrosoftSignInState(HomeSignIn::Live, true, "Builder_Two", {});
        QCOMPARE(rig.connection->text(), "Refresh my access");
        QCOMPARE(rig.connection->toolTip(), "Your application is being reviewed.\nClick to check your access.");
        QSignalSpy refreshAsked(rig.home.get(), &QuillmereHome::discordRefreshRequested);
        QSignalSpy links(rig.home.get(), &QuillmereHome::linkRequested);
        rig.connection->click();
        // A pending application already exists, so the click checks its result and opens no page.
        QCOMPARE(refreshAsked.size(), 1);
        QCOMPARE(links.size(), 0);
    }

    void sessionStatusIsShownAsPlainText()
    {
        ConnectionRig rig;
        // The second flag says that a sign-in is under way, so a click cancels it through the
        // disconnect request. Qt renders tool tips that look like HTML as rich text, so the markup
        // in the status must arrive escaped.
        rig.home->setDiscordState(false, true, {}, "<img src=\"http://127.0.0.1:1/a.png\"> waiting");
        QCOMPARE(rig.connection->text(), "Cancel sign-in");
        const QString tip = rig.connection->toolTip();
        QVERIFY2(!tip.contains("<img"), qPrintable(tip));
        QVERIFY(tip.contains("&lt;img"));
        QVERIFY(tip.contains("Confirm Discord sign-in in your browser"));
        QSignalSpy disconnectAsked(rig.home.get(), &QuillmereHome::discordDisconnectRequested);
        rig.connection->click();
        QCOMPARE(disconnectAsked.size(), 1);
    }

    void theButtonTakesOverFromTheStepList()
    {
        HomeRig rig;
        rig.home->setDiscordState(true, false, FakeCommunitySite::profile("granted"), {});
        rig.pushReadyGame();
        // Replaces the verified pack pushed just before, so verifying is the one step left and the
        // page offers its install button.
        rig.home->setPackState(false, false, {}, "Not verified", -1, {});
        QVERIFY(rig.shown("install"));
        QVERIFY(rig.shown("setupToggle"));
        std::unique_ptr<QPushButton> connection(rig.home->createConnectionButton());
        QVERIFY(!rig.shown("install"));
        QVERIFY(!rig.button("play")->isEnabled());
        QVERIFY(!rig.button("playModes")->isEnabled());
        QVERIFY(!rig.shown("setupToggle"));
        QCOMPARE(connection->text(), "Verify / repair");
        // Gone again, the home guides by itself.
        connection.reset();
        // Nothing made the game busy in this test; the call is a state push after which the page
        // is read again without a button.
        rig.home->setGameBusy(false);
        QVERIFY(rig.shown("install"));
        QCOMPARE(rig.home->connectionButton(), nullptr);
    }

    void dashboardPointsToTheSidebar()
    {
        HomeRig rig{HomeView::Dashboard};
        QCOMPARE(rig.label("dashboardMessage"), "Find your Quillmere access and posts in Getting started.");
        QVERIFY(rig.shown("startSetup"));
        // Creating the button is enough: the dashboard changes its message and drops its own start
        // button without a further state push.
        rig.home->createConnectionButton();
        QCOMPARE(rig.label("dashboardMessage"), "Follow the step shown in the sidebar to set up Quillmere.");
        QVERIFY(!rig.shown("startSetup"));
    }
};

QUILL_TEST(QuillmereHomeConnectionTest)
#include "QuillmereHomeConnectionTest.moc"
