#include <QAction>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "FakeCommunitySite.h"
#include "TestMainWindowHost.h"
#include "TestRegistry.h"
#include "app/SecretStoreTokenVault.h"
#include "community/home/QuillmereWorkspace.h"
#include "community/pack/QuillmerePack.h"
#include "community/session/QuillmereSession.h"
#include "community/site/ui/QuillmereResidents.h"
#include "filesystem/FileIO.h"
#include "instances/InstanceTask.h"
#include "ui/framework/BasePage.h"
#include "ui/mainwindow/MainWindow.h"

using Response = LoopbackHttpServer::Response;

namespace {
// A settings or instance page that may refuse to save.
class CommunityTestPage final : public QWidget, public BasePage
{
public:
    explicit CommunityTestPage(const QString& id, bool* accepts = nullptr) : m_id(id), m_accepts(accepts) {}
    QString id() const override { return m_id; }
    QString displayName() const override { return m_id; }
    QIcon icon() const override { return {}; }
    bool apply() override { return !m_accepts || *m_accepts; }

private:
    QString m_id;
    bool* m_accepts;
};

// An import of the base archive that ends only when aborted.
class WaitingImport final : public InstanceTask
{
public:
    bool abort() override
    {
        emitAborted();
        return true;
    }

protected:
    void executeTask() override { setAbortable(true); }
};

// The window over the fake site, in English, with the community layer.
struct CommunityWindowRig
{
    FakeCommunitySite site;
    QTemporaryDir data;
    QNetworkAccessManager network;
    TestMainWindowHost host;

    bool start()
    {
        if (!site.start() || !data.isValid())
            return false;
        host.communityNetwork = &network;
        host.communityDataFolder = data.path();
        host.settings()->set("QuillmereSiteURLOverride", site.origin().toString());
        host.settings()->set("Language", "en");
        return true;
    }
};

// The first page of the central stack; the settings workspace comes after the classic view.
QuillmereWorkspace* mainWorkspace(MainWindow& window)
{
    for (auto* workspace : window.findChildren<QuillmereWorkspace*>())
        if (auto* stack = qobject_cast<QStackedWidget*>(workspace->parentWidget());
            stack && stack->indexOf(workspace) == 0)
            return workspace;
    return nullptr;
}

QStackedWidget* centralStack(MainWindow& window)
{
    return mainWorkspace(window) ? qobject_cast<QStackedWidget*>(mainWorkspace(window)->parentWidget()) : nullptr;
}
}  // namespace

class MainWindowCommunityTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void withoutANetworkThereIsNoCommunityLayer()
    {
        TestMainWindowHost host;
        MainWindow window(&host);
        QVERIFY(!window.quillmerePack());
        QVERIFY(!window.findChild<QuillmereSession*>());
    }

    void sessionRestoresOnTheFirstTurnAndOpensTheBrowser()
    {
        FakeCommunitySite site;
        QVERIFY(site.start());
        QTemporaryDir data;
        QNetworkAccessManager network;
        TestMainWindowHost host;
        host.communityNetwork = &network;
        host.communityDataFolder = data.path();
        host.communityVault = std::make_shared<SecretStoreTokenVault>(data.filePath("config/user.key"));
        host.settings()->set("QuillmereSiteURLOverride", site.origin().toString());
        host.settings()->set("Language", "en");
        FS::write(data.filePath(QuillmereSession::tokenFileName),
                  host.communityVault->seal(FakeCommunitySite::token, "Quillmere Launcher").toLatin1());
        site.routeJson("GET", "profile", FakeCommunitySite::profile());

        MainWindow window(&host);
        QVERIFY(window.quillmerePack());
        auto* session = window.findChild<QuillmereSession*>();
        QVERIFY(session);
        QVERIFY(!session->hasToken());
        QTRY_VERIFY_WITH_TIMEOUT(session->hasToken() && !session->isBusy(), 10000);
        QCOMPARE(site.requestsTo("profile").size(), 1);
        QCOMPARE(session->statusText(), QString("Discord connected · Quillmere profile found"));

        // A sign-in after a disconnection opens the confirmation page through the host.
        site.routeJson("POST", "revoke", {});
        site.routeJson("POST", "device", site.deviceReply());
        session->disconnectAccount();
        session->start();
        QTRY_COMPARE_WITH_TIMEOUT(host.openedPaths, QStringList{site.confirmationAddress()}, 10000);
    }

    void startsOnTheCommunityWorkspace()
    {
        CommunityWindowRig rig;
        QVERIFY(rig.start());
        MainWindow window(&rig.host);
        QCOMPARE(window.accessibleName(), QString("Quillmere Launcher"));
        QCOMPARE(window.minimumSize(), QSize(1000, 680));
        QuillmereWorkspace* workspace = mainWorkspace(window);
        QVERIFY(workspace);
        for (const char* name : {"nav-news", "nav-map", "nav-wiki"})
            QVERIFY2(workspace->findChild<QPushButton*>(name), name);
        QStackedWidget* stack = centralStack(window);
        QCOMPARE(stack->indexOf(workspace), 0);
        QCOMPARE(stack->currentWidget(), workspace);
        // The strip sits above the stack, in the central widget.
        QVERIFY(window.centralWidget()->isAncestorOf(window.findChild<QuillmereResidents*>()));
        QVERIFY(window.centralWidget()->isAncestorOf(stack));

        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(window.findChild<QToolBar*>("mainToolBar")->isHidden(), 5000);
        QVERIFY(window.findChild<QToolBar*>("instanceToolBar")->isHidden());
        QVERIFY(window.findChild<QToolBar*>("newsToolBar")->isHidden());
        QVERIFY(window.statusBar()->isHidden());
        for (const char* name : {"actionAddInstance", "actionCopyInstance", "actionDeleteInstance",
                                 "actionRenameInstance", "actionChangeInstGroup", "actionLaunchInstance"}) {
            auto* action = window.findChild<QAction*>(name);
            QVERIFY2(!action->isVisible() && !action->isEnabled(), name);
        }
    }

    void altHomeLeavesTheSettingsForTheWorkspace()
    {
        CommunityWindowRig rig;
        QVERIFY(rig.start());
        rig.host.settingsPages = [] {
            return QList<BasePage*>{new CommunityTestPage("launcher-settings"), new CommunityTestPage("accounts")};
        };
        MainWindow window(&rig.host);
        window.showQuillmereSettings("accounts");
        QStackedWidget* stack = centralStack(window);
        auto* settings = qobject_cast<QuillmereWorkspace*>(stack->currentWidget());
        QVERIFY(settings && settings != mainWorkspace(window));
        QCOMPARE(settings->selectedPage()->id(), QString("accounts"));
        // The strip names the page shown.
        QCOMPARE(window.findChild<QLabel*>("residentPageTitle")->text(), QString("Microsoft accounts"));

        QAction* home = nullptr;
        for (QAction* action : window.actions())
            if (action->shortcut() == QKeySequence(Qt::ALT | Qt::Key_Home))
                home = action;
        QVERIFY(home);
        home->trigger();
        QCOMPARE(stack->currentWidget(), mainWorkspace(window));

        // The settings workspace is made once and told about each opening.
        window.showQuillmereSettings({});
        QCOMPARE(stack->currentWidget(), settings);
        QCOMPARE(rig.host.settingsOpenings, 2);
        QCOMPARE(window.findChildren<QuillmereWorkspace*>().size(), 2);
    }

    void toolPagesOpenOnlyForTheCommunityInstance()
    {
        CommunityWindowRig rig;
        QVERIFY(rig.start());
        MainWindow window(&rig.host);
        window.showQuillmereTools("map");
        QCOMPARE(mainWorkspace(window)->selectedPage()->id(), QString("map"));
        window.showQuillmereTools("mods");
        QCOMPARE(mainWorkspace(window)->selectedPage()->id(), QString("map"));
        BaseInstance* alpha = rig.host.instances()->getInstanceById("alpha");
        QVERIFY(!window.showQuillmereInstance(alpha, "console"));
        QCOMPARE(mainWorkspace(window)->selectedPage()->id(), QString("map"));
    }

    void theCommunityInstanceOpensInTheWorkspace()
    {
        CommunityWindowRig rig;
        QVERIFY(rig.start());
        rig.host.settings()->set("QuillmereInstanceId", "beta");
        int pagesMade = 0;
        rig.host.instancePages = [&pagesMade](BaseInstance*) {
            ++pagesMade;
            return QList<BasePage*>{new CommunityTestPage("console"), new CommunityTestPage("mods")};
        };
        MainWindow window(&rig.host);
        QuillmereWorkspace* workspace = mainWorkspace(window);
        BaseInstance* beta = rig.host.instances()->getInstanceById("beta");
        QVERIFY(window.showQuillmereInstance(beta, {}));
        QCOMPARE(workspace->selectedPage()->id(), QString("console"));
        window.showQuillmereTools("mods");
        QCOMPARE(workspace->selectedPage()->id(), QString("mods"));
        window.refreshQuillmereHome();
        QCOMPARE(pagesMade, 1);
        QCOMPARE(workspace->findChildren<QPushButton*>("nav-console").size(), 1);
        QCOMPARE(workspace->findChild<QPushButton*>("nav-console")->property("navGroup").toString(), QString("game"));
    }

    void appliedSettingsKeepTheClassicBarsHidden()
    {
        CommunityWindowRig rig;
        QVERIFY(rig.start());
        MainWindow window(&rig.host);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(window.findChild<QToolBar*>("mainToolBar")->isHidden(), 5000);
        window.findChild<QToolBar*>("mainToolBar")->show();
        emit rig.host.globalSettingsApplied();
        QTRY_VERIFY_WITH_TIMEOUT(window.findChild<QToolBar*>("mainToolBar")->isHidden(), 5000);
        QVERIFY(window.statusBar()->isHidden());
    }

    void closingWaitsForTheCommunityJobAndPages_data()
    {
        QTest::addColumn<bool>("byQuit");
        QTest::newRow("close") << false;
        QTest::newRow("quit shortcut") << true;
    }
    void closingWaitsForTheCommunityJobAndPages()
    {
        QFETCH(bool, byQuit);
        CommunityWindowRig rig;
        QVERIFY(rig.start());
        // The base archive's import runs until it is stopped.
        rig.host.importMaker = [](const QUrl&) -> InstanceTask* { return new WaitingImport; };
        bool settingsAccept = true;
        rig.host.settingsPages = [&settingsAccept] {
            return QList<BasePage*>{new CommunityTestPage("launcher-settings", &settingsAccept)};
        };
        MainWindow window(&rig.host);
        window.show();
        const auto closeWindow = [&] {
            if (!byQuit)
                return window.close();
            for (QShortcut* shortcut : window.findChildren<QShortcut*>())
                if (shortcut->key() == QKeySequence(QKeySequence::Quit))
                    emit shortcut->activated();
            return !window.isVisible();
        };
        window.quillmerePack()->installOrUpdate();
        QVERIFY(window.quillmerePack()->isBusy());
        QVERIFY(!closeWindow());
        QVERIFY(window.isVisible());
        QVERIFY(rig.host.settings()->get("MainWindowGeometry").toString().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!window.quillmerePack()->isBusy(), 10000);

        // A settings page that will not save keeps the window too.
        window.showQuillmereSettings({});
        settingsAccept = false;
        QVERIFY(!closeWindow());
        QVERIFY(window.isVisible());
        settingsAccept = true;
        // An accepted Quit would end the test program's event loops; the close it goes through is the same.
        QSignalSpy closing(&window, &MainWindow::isClosing);
        QVERIFY(window.close());
        QCOMPARE(closing.size(), 1);
        QVERIFY(!rig.host.settings()->get("MainWindowGeometry").toString().isEmpty());
    }
};

QUILL_TEST(MainWindowCommunityTest)
#include "MainWindowCommunityTest.moc"
