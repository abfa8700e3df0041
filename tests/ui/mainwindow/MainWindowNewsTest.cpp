/*
 * Builds main windows on a test host and checks the news button, the news actions, the update
 * action and the help menu. What the host is given before the window exists, such as a feed
 * address or an updater, decides what the window shows. Later changes arrive as signals or as a
 * reply from a loopback server. Dialogs opened by a click are answered from inside their own event
 * loop by a timer armed beforehand.
 */
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "NetTestFixture.h"
#include "TestMainWindowHost.h"
#include "TestRegistry.h"
#include "ui/dialogs/NewsDialog.h"
#include "ui/mainwindow/MainWindow.h"
#include "updater/ExternalUpdater.h"

namespace {
using Response = LoopbackHttpServer::Response;

// Stands in for an updater: its getters return fixed values and its setters drop what they get.
// The checks asked for are counted by the host in updateChecks.
class CountingUpdater final : public ExternalUpdater
{
public:
    void checkForUpdates() override {}
    bool getAutomaticallyChecksForUpdates() override { return true; }
    double getUpdateCheckInterval() override { return 86400; }
    bool getBetaAllowed() override { return false; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    void setUpdateCheckInterval(double) override {}
    void setBetaAllowed(bool) override {}
    // The one way to make this updater change state for the window. The tests look at the action
    // right after the call, so the signal has to be handled directly.
    void announce(bool canCheck) { emit canCheckForUpdatesChanged(canCheck); }
};

QToolButton* newsButton(MainWindow& window)
{
    return window.findChild<QToolButton*>("newsButton");
}

QAction* action(MainWindow& window, const char* name)
{
    return window.findChild<QAction*>(name);
}

// Answers the next news dialog once it is up, and records what it showed.
struct NewsDialogProbe
{
    bool listHidden = false;
    QString toggleText;
    // Minus one means the probe never saw a dialog, which sets it apart from a dialog with an
    // empty list.
    int rows = -1;
    void arm()
    {
        // The zero timer fires in the event loop the dialog runs, so arm() has to come before the
        // click that opens it. The lambda holds this, so the probe must still exist then.
        QTimer::singleShot(0, [this] {
            auto* dialog = qobject_cast<NewsDialog*>(QApplication::activeModalWidget());
            // There is no second try: without a news dialog the fields keep their defaults and the
            // checks on toggleText fail.
            if (!dialog)
                return;
            listHidden = dialog->findChild<QListWidget*>("articleListWidget")->isHidden();
            toggleText = dialog->findChild<QPushButton*>("toggleListButton")->text();
            rows = dialog->findChild<QListWidget*>("articleListWidget")->count();
            // Ends the dialog's loop, which lets the click or trigger that opened it return to the
            // test.
            dialog->accept();
        });
    }
};
}  // namespace

class MainWindowNewsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void withoutFeedThereIsNoNews()
    {
        TestMainWindowHost host;
        MainWindow window(&host);
        QVERIFY(newsButton(window));
        QCOMPARE(newsButton(window)->text(), QString("No news available."));
        QVERIFY(!newsButton(window)->isEnabled());
        QVERIFY(!action(window, "actionMoreNews")->isVisible());
        // Hidden is not the same as missing: the action keeps its place in the tool bar without a
        // feed.
        QVERIFY(window.findChild<QToolBar*>("newsToolBar")->actions().contains(action(window, "actionMoreNews")));
    }

    void feedShowsItsFirstTitleAndOpensTheDialog()
    {
        NetTestFixture net;
        QVERIFY(net.start());
        net.useCache()->addBase("feed", net.dir()->filePath("feed"));
        // The delay keeps the reply from coming before the "Loading news..." check. The first
        // title is escaped markup, so it decodes to <b>x</b> and must appear on the button as
        // plain text. Three entries give the three rows expected later.
        net.server()->route("GET", "/news.xml",
                            Response::ok("<feed><entry><title>&lt;b&gt;x&lt;/b&gt;</title><content>One</content>"
                                         "</entry><entry><title>Two</title></entry>"
                                         "<entry><title>Three</title></entry></feed>")
                                .delayed(100));
        TestMainWindowHost host;
        host.netContext = net.context();
        host.feedUrl = net.server()->url("/news.xml").toString();
        MainWindow window(&host);
        QCOMPARE(newsButton(window)->text(), QString("Loading news..."));
        QVERIFY(!newsButton(window)->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(newsButton(window)->text(), QString("<b>x</b>"), 5000);
        QVERIFY(newsButton(window)->isEnabled());
        QVERIFY(action(window, "actionMoreNews")->isVisible());

        NewsDialogProbe fromButton;
        fromButton.arm();
        newsButton(window)->click();
        QVERIFY(fromButton.listHidden);
        QCOMPARE(fromButton.toggleText, QString("Show article list"));
        QCOMPARE(fromButton.rows, 3);

        // The same dialog opened from the action starts with the article list shown, while the
        // button starts with it hidden.
        NewsDialogProbe fromAction;
        fromAction.arm();
        action(window, "actionMoreNews")->trigger();
        QVERIFY(!fromAction.listHidden);
        QCOMPARE(fromAction.toggleText, QString("Hide article list"));
    }

    void updateActionOnlyWithAnUpdater()
    {
        TestMainWindowHost host;
        MainWindow window(&host);
        QAction* update = action(window, "actionCheckUpdate");
        QVERIFY(!update->isVisible());
        // Triggering the hidden action from code must not reach the host either.
        update->trigger();
        QCOMPARE(host.updateChecks, 0);
    }

    void updateActionFollowsRunningGames()
    {
        // Declared before the host and the window, so it is destroyed after both of them.
        CountingUpdater updater;
        TestMainWindowHost host;
        host.updaterObject = &updater;
        host.updatesAllowed = false;
        MainWindow window(&host);
        QAction* update = action(window, "actionCheckUpdate");
        QVERIFY(update->isVisible());
        QVERIFY(!update->isEnabled());
        QVERIFY(window.findChild<QToolBar*>("mainToolBar")->actions().contains(update));

        // The action needs both consents: the host allows updates and the updater can check.
        // Taking back the updater's alone disables it, and giving it again makes the trigger count
        // once.
        emit host.updateAllowedChanged(true);
        QVERIFY(update->isEnabled());
        updater.announce(false);
        QVERIFY(!update->isEnabled());
        updater.announce(true);
        update->trigger();
        QCOMPARE(host.updateChecks, 1);

        // The help button's menu leaves the update out; the help menu has it.
        auto* helpButton = action(window, "actionHelpButton");
        QVERIFY(helpButton->menu());
        QVERIFY(!helpButton->menu()->actions().contains(update));
        QVERIFY(window.findChild<QMenu*>("helpMenu")->actions().contains(update));
        QCOMPARE(update->toolTip(), QString("Check for new updates for Quillmere Launcher."));
    }

    void helpMenuHoldsTheHiddenPathEntryInItsPlace()
    {
        TestMainWindowHost host;
        MainWindow window(&host);
        QStringList entries;
        for (const QAction* entry : window.findChild<QMenu*>("helpMenu")->actions())
            entries << (entry->isSeparator() ? QString("-") : entry->objectName());
        // The order and the separators are compared too, so an entry that moves fails here just
        // like one that is lost.
        QCOMPARE(entries, (QStringList{"actionClearMetadata", "actionReportBug", "actionViewLog", "actionAddToPATH",
                                       "-", "actionMATRIX", "actionDISCORD", "actionREDDIT", "-", "actionMoreNews",
                                       "actionCheckUpdate", "actionOpenWiki", "actionAbout"}));
        QAction* path = action(window, "actionAddToPATH");
        QVERIFY(path);
        QVERIFY(!path->isVisible());
        QCOMPARE(path->text(), QString("Install to &PATH"));
        QCOMPARE(path->toolTip(), QString("Install a Quillmere Launcher symlink to /usr/local/bin"));
        QVERIFY(action(window, "actionHelpButton")->menu()->actions().contains(path));
    }
};

// The Q_OBJECT class is defined in this source file, so its moc output has to be included after
// it.
QUILL_TEST(MainWindowNewsTest)
#include "MainWindowNewsTest.moc"
