#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrlQuery>
#include <memory>

#include "FakeSignInServices.h"
#include "ScopedEnvironment.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "accounts/AccountData.h"
#include "accounts/steps/MSAStep.h"
#include "app/SchemeReplyRoute.h"
#include "platform/WorkPool.h"

namespace {
// A desktop of the test's own: the claim reads and writes only below `root`.
ScopedEnvironment privateDesktop(const QTemporaryDir& root)
{
    return ScopedEnvironment{{"XDG_CONFIG_HOME", root.filePath("config").toUtf8()},
                             {"XDG_CONFIG_DIRS", root.filePath("etc").toUtf8()},
                             {"XDG_DATA_HOME", root.filePath("data").toUtf8()},
                             {"XDG_DATA_DIRS", root.filePath("share").toUtf8()}};
}

QString queryValue(const QUrl& url, const QString& name)
{
    return QUrlQuery(url).queryItemValue(name, QUrl::FullyDecoded);
}
}  // namespace

// When the sign-in reply comes through the launcher's URL scheme rather than the local listener.
class SchemeReplyRouteTest : public QObject
{
    Q_OBJECT

private slots:
    void decision_data()
    {
        QTest::addColumn<bool>("portable");
        QTest::addColumn<QString>("programPath");
        QTest::addColumn<bool>("schemeRegistered");
        QTest::addColumn<bool>("usesUrlScheme");
        const QString installed = "/opt/quill/quillmere-launcher";
        QTest::newRow("registered install") << false << installed << true << true;
        QTest::newRow("not registered") << false << installed << false << false;
        QTest::newRow("portable") << true << installed << true << false;
        QTest::newRow("AppImage") << false << "/tmp/.mount_quillAbc/usr/bin/quillmere-launcher" << true << false;
    }
    void decision()
    {
        QFETCH(bool, portable);
        QFETCH(QString, programPath);
        QFETCH(bool, schemeRegistered);
        QFETCH(bool, usesUrlScheme);
        QCOMPARE(SchemeReplyRoute::decide(portable, programPath, schemeRegistered), usesUrlScheme);
    }

    // The desktop is asked beside the start-up; the route answers once that is done, and a copy that may not
    // use the scheme writes nothing.
    void claimsTheSchemeBesideTheStartUp()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const ScopedEnvironment environment = privateDesktop(root);
        const QString program = root.filePath("bin/quillmere-launcher");
        const QString entry = root.filePath("data/applications/quillmere-launcher.desktop");
        {
            SchemeReplyRoute portable(true, program);
            QVERIFY(Platform::workPool()->waitForDone(10000));
            QVERIFY(!portable.usesUrlScheme());
        }
        QVERIFY(!QFile::exists(entry));
        SchemeReplyRoute installed(false, program);
        QTRY_VERIFY_WITH_TIMEOUT(installed.usesUrlScheme(), 10000);
        QVERIFY(QFile::exists(entry));
    }

    // A sign-in asked for while the pool has not begun the claim neither waits for it nor makes it on the
    // window's thread: its reply comes to the listener. A route that goes before the claim began drops it.
    void aSignInBeforeTheClaimEndedTakesTheListener()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const ScopedEnvironment environment = privateDesktop(root);
        SignInTestBed bed;
        QVERIFY(bed.started);
        const QString entry = root.filePath("data/applications/quillmere-launcher.desktop");

        AccountData data;
        std::unique_ptr<MSAStep> step;
        QUrl page;
        {
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            auto route = std::make_unique<SchemeReplyRoute>(false, root.filePath("bin/quillmere-launcher"));
            QVERIFY(blocker.endsWithoutThePool(
                [&] {
                    step = std::make_unique<MSAStep>(&data, *bed.net.context(), false, route.get());
                    QSignalSpy pages(step.get(), &MSAStep::authorizeWithBrowser);
                    step->perform();
                    page = pages.value(0).value(0).toUrl();
                },
                2000));
            route.reset();
            QVERIFY(!QFile::exists(entry));
        }
        const QUrl redirect(queryValue(page, "redirect_uri"));
        QCOMPARE(redirect.host(), "127.0.0.1");

        QSignalSpy finished(step.get(), &AuthStep::finished);
        QNetworkAccessManager browser;
        browser.setProxy(QNetworkProxy::NoProxy);
        QUrl answer = redirect;
        answer.setQuery(QUrlQuery{{"code", "auth-code"}, {"state", queryValue(page, "state")}});
        std::unique_ptr<QNetworkReply> reply(browser.get(QNetworkRequest(answer)));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().at(0).value<AccountTaskState>(), AccountTaskState::Busy);
        QCOMPARE(data.msaToken.token, QString(FakeSignInServices::msaAccessToken));
        QVERIFY(Platform::workPool()->waitForDone(10000));
        QVERIFY(!QFile::exists(entry));
    }
};

QUILL_TEST(SchemeReplyRouteTest)
#include "SchemeReplyRouteTest.moc"
