#include <QAction>
#include <QApplication>
#include <QListView>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "InstanceFixture.h"
#include "LoopbackHttpServer.h"
#include "NetTestFixture.h"
#include "SettingsPagesFixture.h"
#include "TestRegistry.h"
#include "instances/BaseInstance.h"
#include "settings/SettingsObject.h"
#include "ui/framework/PageContainer.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/instance/InstancePageProvider.h"
#include "ui/instance/InstanceWindow.h"
#include "ui/instance/pages/ScreenshotsPage.h"

namespace {
struct WindowFixture
{
    WindowFixture()
    {
        for (const char* key : {"ConsoleWindowState", "ConsoleWindowGeometry"})
            instances.globalSettings()->registerSetting(key, QString());
        instances.makeInstance("inst1", {{"name", "My Pack"}});
        instance = instances.loadInstance("inst1");
        network.manager = &manager;
    }

    InstanceFixture instances;
    // The screenshot upload goes through it to the loopback server.
    QNetworkAccessManager manager;
    TestNetContext network;
    std::unique_ptr<BaseInstance> instance;
};
}  // namespace

class InstanceWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void titleAndPagesFollowTheInstance()
    {
        WindowFixture f;
        QPointer<InstanceWindow> window = new InstanceWindow(f.instance.get(), &f.network);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QString("Console window for My Pack"));
        QCOMPARE(window->instanceId(), QString("inst1"));
        QVERIFY(window->selectedPage());
        // The window opens on the game log, with the log files right after it.
        QCOMPARE(window->selectedPage()->id(), QString("console"));
        QVERIFY(window->container()->getPage("logs"));
        QVERIFY(window->getPage("screenshots") == nullptr);
        QVERIFY(window->container()->getPage("screenshots"));

        InstancePageProvider provider(f.instance.get(), &f.network);
        QCOMPARE(provider.dialogTitle(), QString("Edit Instance (My Pack)"));
        // Any page but the game log makes it the instance's editor, in its title too.
        QVERIFY(window->selectPage("notes"));
        QCOMPARE(window->windowTitle(), QString("Edit Instance (My Pack)"));
        QVERIFY(window->selectPage("console"));
        QCOMPARE(window->windowTitle(), QString("Console window for My Pack"));

        QSignalSpy closing(window.data(), &InstanceWindow::isClosing);
        QVERIFY(window->close());
        QCOMPARE(closing.size(), 1);
        QTRY_VERIFY(window.isNull());
        QVERIFY(!f.instances.globalSettings()->get("ConsoleWindowGeometry").toString().isEmpty());
    }

    void buttonsFollowTheRunningState()
    {
        WindowFixture f;
        QPointer<InstanceWindow> window = new InstanceWindow(f.instance.get(), &f.network);
        QPushButton* kill = nullptr;
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == "&Kill")
                kill = button;
        QVERIFY(kill);
        QVERIFY(!kill->isEnabled());
        QSignalSpy killRequests(window.data(), &InstanceWindow::killRequested);
        f.instance->setRunning(true);
        QVERIFY(kill->isEnabled());
        kill->click();
        QCOMPARE(killRequests.size(), 1);
        f.instance->setRunning(false);
        QVERIFY(!kill->isEnabled());
        window->close();
    }

    void escapeClosesTheWindow()
    {
        WindowFixture f;
        QPointer<InstanceWindow> window = new InstanceWindow(f.instance.get(), &f.network);
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        QSignalSpy closing(window.data(), &InstanceWindow::isClosing);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.data(), Qt::Key_Escape);
        // A button's key clicks it after a short animation.
        QTRY_COMPARE_WITH_TIMEOUT(closing.size(), 1, 2000);
        QTRY_VERIFY(window.isNull());
    }

    void goneInstanceClosesWithoutApplying()
    {
        WindowFixture f;
        QPointer<InstanceWindow> window = new InstanceWindow(f.instance.get(), &f.network);
        auto* screenshots = static_cast<ScreenshotsPage*>(window->container()->getPage("screenshots"));
        QVERIFY(screenshots);
        QSignalSpy closing(window.data(), &InstanceWindow::isClosing);
        f.instance->invalidate();
        QCOMPARE(closing.size(), 1);
        QTRY_VERIFY(window.isNull());
    }

    void refusesToCloseWhileAnUploadRuns()
    {
        LoopbackHttpServer server;
        QVERIFY(server.start());
        server.route(
            "POST", "/3/image",
            LoopbackHttpServer::Response::ok("{\"success\": true, \"data\": {\"link\": \"https:\\/\\/img\\/x\"}}")
                .delayed(400));
        WindowFixture f;
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(QDir().mkpath(QDir(f.instance->gameRoot()).filePath("screenshots")));
        QVERIFY(image.save(QDir(f.instance->gameRoot()).filePath("screenshots/shot.png")));
        QPointer<InstanceWindow> window = new InstanceWindow(f.instance.get(), &f.network);
        QVERIFY(window->selectPage("screenshots"));
        auto* page = static_cast<ScreenshotsPage*>(window->container()->getPage("screenshots"));
        page->setImageHost(server.url("/3/"), "https://img.example/a/%1");
        auto* list = page->findChild<QListView*>("listView");
        QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(list->rootIndex()), 1, 5000);
        list->selectionModel()->select(list->model()->index(0, 0, list->rootIndex()), QItemSelectionModel::Select);

        bool closedDuringUpload = true;
        ModalAnswerer answerer;
        answerer.thenAnswer(QMessageBox::Yes);
        answerer.then([&](QWidget* modal) {
            if (!qobject_cast<ProgressDialog*>(modal))
                return false;
            closedDuringUpload = window->close();
            return true;
        });
        answerer.thenAnswer(QMessageBox::Ok);
        page->findChild<QAction*>("actionUpload")->trigger();
        QCOMPARE(answerer.remaining(), 0);
        QVERIFY(!closedDuringUpload);
        QVERIFY(!window.isNull());
        QVERIFY(window->close());
        QTRY_VERIFY(window.isNull());
    }
};

QUILL_TEST(InstanceWindowTest)
#include "InstanceWindowTest.moc"
