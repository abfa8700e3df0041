#include <QAction>
#include <QDialogButtonBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "FakeSignInServices.h"
#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "accounts/AccountData.h"
#include "accounts/MinecraftAccount.h"
#include "ui/accounts/ProfileSetupDialog.h"

namespace {
using Response = LoopbackHttpServer::Response;
using Status = ProfileSetupDialog::NameStatus;

constexpr auto token = "game-token-for-setup";

QByteArray statusReply(const QString& status)
{
    return QJsonDocument(QJsonObject{{"status", status}}).toJson(QJsonDocument::Compact);
}

QString availablePath(const QString& name)
{
    return QString("/minecraft/profile/name/%1/available").arg(name);
}

// A dialog for a signed-in account without a profile, its requests going to a loopback stand-in of the
// game services.
struct SetupBed
{
    SetupBed()
    {
        account->accountData()->yggToken.token = token;
        dialog.show();
    }

    QLineEdit* field() { return dialog.findChild<QLineEdit*>("nameEdit"); }
    QLabel* errorLabel() { return dialog.findChild<QLabel*>("errorLabel"); }
    QPushButton* ok() { return dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok); }
    QPushButton* cancel() { return dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel); }
    int checks()
    {
        int count = 0;
        for (const auto& request : net.server()->requests())
            count += request.path.endsWith("/available") ? 1 : 0;
        return count;
    }
    // Types the name as the player would (replacing what is there) and waits for the answer of its check.
    bool typeAndCheck(const QString& name)
    {
        field()->selectAll();
        QTest::keyClicks(field(), name);
        return QTest::qWaitFor([&] { return dialog.nameStatus() != Status::Checking; }, 5000);
    }

    NetTestFixture net;
    bool started = net.start();
    FakeSignInServices fake{net.server(), net.context()};
    MinecraftAccount::Ptr account = MinecraftAccount::createBlankMSA();
    ProfileSetupDialog dialog{account, *net.context()};
};
}  // namespace

class ProfileSetupDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsUncheckedWithOkDisabled()
    {
        SetupBed bed;
        QCOMPARE(bed.dialog.windowTitle(), QString("Choose Minecraft name"));
        QVERIFY(!bed.ok()->isEnabled());
        QVERIFY(!bed.errorLabel()->isVisible());
    }

    void shortNameIsRefusedWithoutAsking()
    {
        SetupBed bed;
        QVERIFY(bed.started);
        QTest::keyClicks(bed.field(), "ab");
        QCOMPARE(bed.dialog.nameStatus(), Status::Unchecked);
        QVERIFY(bed.errorLabel()->isVisible());
        QCOMPARE(bed.errorLabel()->text(), QString("Name is too short - must be between 3 and 16 characters long."));
        QTest::qWait(1300);
        QCOMPARE(bed.checks(), 0);
        QVERIFY(!bed.ok()->isEnabled());
    }

    void validatorRefusesOtherCharactersAndLongNames()
    {
        SetupBed bed;
        QTest::keyClicks(bed.field(), "ab-c d");
        QCOMPARE(bed.field()->text(), QString("abcd"));
        bed.field()->clear();
        QTest::keyClicks(bed.field(), QString(20, 'x'));
        QCOMPARE(bed.field()->text(), QString(16, 'x'));
    }

    void checkAnswers_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("available") << statusReply("AVAILABLE") << 200 << int(Status::Free) << QString();
        QTest::newRow("duplicate") << statusReply("DUPLICATE") << 200 << int(Status::Refused)
                                   << QString("Minecraft profile with name Quill_1 already exists.");
        QTest::newRow("not allowed") << statusReply("NOT_ALLOWED") << 200 << int(Status::Refused)
                                     << QString("The name Quill_1 is not allowed.");
        QTest::newRow("unknown") << statusReply("MAYBE") << 200 << int(Status::Failed)
                                 << QString("Unhandled profile name status: MAYBE");
        QTest::newRow("no status") << QByteArray("{}") << 200 << int(Status::Failed)
                                   << QString("Unhandled profile name status: INVALID");
        QTest::newRow("refused request") << QByteArray("{}") << 403 << int(Status::Failed)
                                         << QString("Failed to check name availability.");
    }
    void checkAnswers()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, httpStatus);
        QFETCH(int, status);
        QFETCH(QString, text);
        SetupBed bed;
        QVERIFY(bed.started);
        bed.net.server()->route("GET", availablePath("Quill_1"), Response::withStatus(httpStatus, reply));
        QVERIFY(bed.typeAndCheck("Quill_1"));
        QCOMPARE(int(bed.dialog.nameStatus()), status);
        QCOMPARE(bed.errorLabel()->isVisible(), !text.isEmpty());
        if (!text.isEmpty())
            QCOMPARE(bed.errorLabel()->text(), text);
        QCOMPARE(bed.ok()->isEnabled(), status == int(Status::Free));
        const auto request = bed.net.server()->requests().last();
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer ") + token);
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
    }

    void quickTypingSendsOneCheck()
    {
        SetupBed bed;
        QVERIFY(bed.started);
        bed.net.server()->route("GET", availablePath("abc"), Response::ok(statusReply("AVAILABLE")));
        QVERIFY(bed.typeAndCheck("abc"));
        QCOMPARE(bed.checks(), 1);
        QCOMPARE(bed.net.server()->requests().last().path, availablePath("abc"));
    }

    void answerForANameNoLongerTypedIsIgnoredAndTheNewNameChecked()
    {
        SetupBed bed;
        QVERIFY(bed.started);
        bed.net.server()->route("GET", availablePath("first"), Response::ok(statusReply("AVAILABLE")).delayed(1500));
        bed.net.server()->route("GET", availablePath("second"), Response::ok(statusReply("DUPLICATE")));
        QTest::keyClicks(bed.field(), "first");
        QTRY_COMPARE_WITH_TIMEOUT(bed.checks(), 1, 3000);
        bed.field()->selectAll();
        QTest::keyClicks(bed.field(), "second");
        // The late "AVAILABLE" for "first" must not enable OK for "second".
        QTRY_COMPARE_WITH_TIMEOUT(bed.checks(), 2, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(bed.dialog.nameStatus(), Status::Refused, 5000);
        QCOMPARE(bed.errorLabel()->text(), QString("Minecraft profile with name second already exists."));
        QVERIFY(!bed.ok()->isEnabled());
    }

    void creationSucceedsOnceAndAccepts()
    {
        SetupBed bed;
        QVERIFY(bed.started);
        bed.net.server()->route("GET", availablePath("Newbie"), Response::ok(statusReply("AVAILABLE")));
        bed.net.server()->route(
            "POST", "/minecraft/profile",
            Response::ok(R"({"id":"0123456789abcdef0123456789abcdef","name":"Newbie","skins":[],"capes":[]})")
                .delayed(300));
        QVERIFY(bed.typeAndCheck("Newbie"));
        QVERIFY(bed.ok()->isEnabled());
        QSignalSpy accepted(&bed.dialog, &QDialog::accepted);
        bed.ok()->click();
        QVERIFY(!bed.cancel()->isEnabled());
        bed.ok()->click();
        QVERIFY(accepted.wait(5000));
        QCOMPARE(bed.net.server()->requestCount("/minecraft/profile"), 1);
        const auto post = bed.net.server()->requests().last();
        QCOMPARE(post.method, QByteArray("POST"));
        QCOMPARE(post.body, QByteArray("{\"profileName\":\"Newbie\"}"));
        QCOMPARE(post.header("Authorization"), QByteArray("Bearer ") + token);
        // The launch that opened the dialog goes on with the new name.
        QCOMPARE(bed.account->profileName(), QString("Newbie"));
        QCOMPARE(bed.account->profileId(), QString("0123456789abcdef0123456789abcdef"));
    }

    void creationFailureShowsTheError_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("json") << QByteArray(
                                     R"({"path":"/minecraft/profile","error":"FORBIDDEN","errorMessage":"nope"})")
                              << QStringList{"Path: /minecraft/profile\n", "Error: FORBIDDEN\n", "Message: nope\n"};
        // The unreadable body goes to the log, not on screen.
        QTest::newRow("not json") << QByteArray("<html>busy</html>")
                                  << QStringList{"The server's answer could not be read.\n"};
    }
    void creationFailureShowsTheError()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, expected);
        SetupBed bed;
        QVERIFY(bed.started);
        bed.net.server()->route("GET", availablePath("Newbie"), Response::ok(statusReply("AVAILABLE")));
        bed.net.server()->route("POST", "/minecraft/profile", Response::withStatus(403, body));
        QVERIFY(bed.typeAndCheck("Newbie"));
        bed.ok()->click();
        QTRY_VERIFY_WITH_TIMEOUT(bed.cancel()->isEnabled(), 5000);
        QVERIFY(bed.dialog.isVisible());
        const QString text = bed.errorLabel()->text();
        QVERIFY2(text.startsWith("The server responded with the following error:\n\n127.0.0.1 refused the request.\n"),
                 qPrintable(text));
        for (const QString& part : expected)
            QVERIFY2(text.contains(part), qPrintable(text));
        QVERIFY2(!text.contains("<html>") && !text.contains("/minecraft/profile -"), qPrintable(text));
        QVERIFY(bed.ok()->isEnabled());
    }
};

QUILL_TEST(ProfileSetupDialogTest)
#include "ProfileSetupDialogTest.moc"
