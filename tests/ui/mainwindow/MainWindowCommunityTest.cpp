#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include "FakeCommunitySite.h"
#include "TestMainWindowHost.h"
#include "TestRegistry.h"
#include "app/SecretStoreTokenVault.h"
#include "community/pack/QuillmerePack.h"
#include "community/session/QuillmereSession.h"
#include "filesystem/FileIO.h"
#include "ui/mainwindow/MainWindow.h"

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
};

QUILL_TEST(MainWindowCommunityTest)
#include "MainWindowCommunityTest.moc"
