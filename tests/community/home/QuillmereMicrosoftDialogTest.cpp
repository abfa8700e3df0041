/*
 * Plays the user inside the modal Microsoft sign-in dialog while routes on a local server script
 * the replies it gets. Because the dialog blocks in its own event loop, each dialog test hands
 * runDialog a callback, which a timer calls until it reports that it has finished. Routes have to
 * be in place before runDialog, since the sign-in starts within that call. Callbacks copy what the
 * widgets show into locals, and the test compares these with the returned account and message once
 * the dialog has closed.
 */
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>

#include "FakeSignInServices.h"
#include "TestRegistry.h"
#include "community/home/QuillmereMicrosoftDialog.h"

using namespace std::chrono_literals;
using Response = LoopbackHttpServer::Response;

namespace {
QByteArray deviceCodeReply(const QString& address)
{
    return QJsonDocument(QJsonObject{{"device_code", "device-SECRET"},
                                     {"user_code", "QUILL-42"},
                                     {"verification_uri", address},
                                     {"expires_in", 900},
                                     {"interval", 1}})
        .toJson();
}

QString labelText(QDialog* dialog, const char* name)
{
    // The label has to exist under this object name: findChild answers null for an unknown one,
    // and the text is read straight from its result.
    return dialog->findChild<QLabel*>(name)->text();
}

QAbstractButton* closeButton(QDialog* dialog)
{
    // Picks the button by position, not by caption, because the caption changes to "Close" after a
    // failure and depends on the language.
    return dialog->findChild<QDialogButtonBox*>()->buttons().first();
}

// Runs the dialog in English; `player` is called every few milliseconds with the open dialog and the
// account's running sign-in until it returns true.
QuillmereMicrosoftDialog::Result runDialog(SignInTestBed& bed,
                                           const std::function<bool(QDialog*, AuthFlow*)>& player,
                                           bool french = false)
{
    // Stays null until run() hands over the blank account. The ticker is started earlier than
    // that, so its ticks have to check for it.
    MinecraftAccount* account = nullptr;
    QTimer ticker;
    bool done = false;
    // The lambda captures locals by reference. That holds because run() blocks, and the ticker
    // that carries the connection dies with this function.
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The ticker goes on firing after the player has finished, so `done` keeps the player from
        // being called again on a dialog that is already closing. The object name check keeps it
        // from acting on some other modal widget.
        if (done || !dialog || dialog->objectName() != "quillmereMicrosoftLogin" || !account)
            return;
        // The task pointer can still be null on early ticks, so a player that uses the flow must
        // check it or first wait for something only a running sign-in shows.
        done = player(dialog, account->currentTask().get());
    });
    // Has to start before run(), which does not return until the dialog is done; the ticks are
    // delivered by the dialog's event loop.
    ticker.start(10);
    // Bounds the modal loop should the player never finish.
    QTimer::singleShot(20000, &ticker, [] {
        // The ticker is also the context object of this single shot, so when runDialog returns
        // early the shot is dropped and cannot close the dialog of a later test.
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    return QuillmereMicrosoftDialog::run(nullptr, french, [&](MinecraftAccount& blank) {
        // The account is set up here, before its sign-in makes a request, so that the requests go
        // to the bed's server and the waits between polls are short.
        account = &blank;
        blank.setSignInNetwork(bed.net.context());
        blank.setSignInSecondLength(5ms);
    });
}
}  // namespace

class QuillmereMicrosoftDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void acceptsOnlyMicrosoftsDeviceLoginPage_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        // The accepted rows vary the host between bare and www, the path between /link and
        // /devicelogin, and spell out 443, the default port of https. Each rejected row changes
        // one part of an address that would otherwise pass.
        QTest::newRow("bare domain /link") << "https://microsoft.com/link" << true;
        QTest::newRow("www /devicelogin") << "https://www.microsoft.com/devicelogin" << true;
        QTest::newRow("port 443") << "https://www.microsoft.com:443/link" << true;
        QTest::newRow("port 8443") << "https://www.microsoft.com:8443/link" << false;
        QTest::newRow("user information") << "https://me@www.microsoft.com/link" << false;
        QTest::newRow("path with a slash after") << "https://www.microsoft.com/link/" << false;
        QTest::newRow("plain http") << "http://www.microsoft.com/link" << false;
        // This host begins with microsoft.com but belongs to another domain, so a comparison of
        // prefixes would let it through. The next row is the reverse: its host ends in
        // microsoft.com, which a comparison of suffixes would accept.
        QTest::newRow("another host") << "https://microsoft.com.example.invalid/link" << false;
        QTest::newRow("sub-domain") << "https://login.microsoft.com/link" << false;
        QTest::newRow("other path") << "https://www.microsoft.com/login" << false;
    }
    void acceptsOnlyMicrosoftsDeviceLoginPage()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        QCOMPARE(QuillmereMicrosoftDialog::isDeviceLoginAddress(address), accepted);
    }

    void aCompletedSignInReturnsTheAccount()
    {
        SignInTestBed bed;
        QVERIFY(bed.started);
        // Only the device code reply is set here; the later steps of the sign-in are answered by
        // what the bed already serves.
        bed.net.server()->route("POST", FakeSignInServices::deviceCodePath,
                                Response::ok(deviceCodeReply("https://www.microsoft.com/link")));
        // The player finishes at once without clicking, so the dialog has to close by itself when
        // the sign-in completes. Otherwise the time limit in runDialog would close it, and no
        // account would come back.
        const auto result = runDialog(bed, [](QDialog*, AuthFlow*) { return true; });
        QVERIFY(result.account);
        QCOMPARE(result.account->profileId(), QString(FakeSignInServices::profileId));
        QCOMPARE(result.account->accountState(), AccountState::Ready);
        QCOMPARE(result.message, QString("Microsoft sign-in and Minecraft profile verified."));
    }

    void showsTheCodeAndItsRenewal()
    {
        SignInTestBed bed;
        QVERIFY(bed.started);
        bed.net.server()->route("POST", FakeSignInServices::deviceCodePath,
                                Response::ok(deviceCodeReply("https://www.microsoft.com/link")));
        // In the OAuth device flow this error means that the user has not approved yet. The
        // sign-in therefore keeps polling, and the dialog stays open with its code for the player
        // to work on.
        bed.net.server()->route("POST", FakeSignInServices::tokenPath,
                                Response::withStatus(400, FakeSignInServices::oauthError("authorization_pending")));
        QStringList statuses;
        QString copied;
        QUrl offered;
        QString renewedCode;
        QUrl renewedAddress;
        const auto result = runDialog(bed, [&](QDialog* dialog, AuthFlow* flow) {
            // An empty code label means the device code reply has not arrived yet, so the player
            // tries again on the next tick.
            if (labelText(dialog, "microsoftCode").isEmpty())
                return false;
            statuses << labelText(dialog, "microsoftStatus");
            auto* open = dialog->findChild<QPushButton*>("openMicrosoft");
            // Reads the address from the button's property instead of clicking it, which would
            // open a browser.
            offered = open->property("verificationUrl").toUrl();
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == "Copy code")
                    button->click();
            copied = QApplication::clipboard()->text();
            // Emits the flow's own signal to imitate a renewed code. The status is read on the
            // next line, so the dialog has to update within the emit.
            emit flow->authorizeWithBrowserWithExtra("https://microsoft.com/devicelogin", "QUILL-43", 900);
            statuses << labelText(dialog, "microsoftStatus");
            // Repeats the same code on purpose: a changed code brings the renewal notice, while an
            // unchanged one puts the ordinary instruction back. The three statuses collected are
            // thus instruction, notice, instruction.
            emit flow->authorizeWithBrowserWithExtra("https://microsoft.com/devicelogin", "QUILL-43", 900);
            statuses << labelText(dialog, "microsoftStatus");
            renewedCode = labelText(dialog, "microsoftCode");
            renewedAddress = open->property("verificationUrl").toUrl();
            closeButton(dialog)->click();
            return true;
        });
        QCOMPARE(copied, QString("QUILL-42"));
        QCOMPARE(offered, QUrl("https://www.microsoft.com/link"));
        QCOMPARE(renewedCode, QString("QUILL-43"));
        QCOMPARE(renewedAddress, QUrl("https://microsoft.com/devicelogin"));
        QCOMPARE(statuses.size(), 3);
        QVERIFY(statuses.at(0).startsWith("Open Microsoft, enter this code"));
        QCOMPARE(statuses.at(1), QString("Code renewed: enter the new code shown here on Microsoft."));
        QVERIFY(statuses.at(2).startsWith("Open Microsoft, enter this code"));
        QVERIFY(!result.account);
        QCOMPARE(result.message, QString("Microsoft sign-in cancelled."));
    }

    void anUnexpectedAddressIsNeverOffered()
    {
        SignInTestBed bed;
        QVERIFY(bed.started);
        bed.net.server()->route("POST", FakeSignInServices::deviceCodePath,
                                Response::ok(deviceCodeReply("https://www.microsoft.com:8443/link")));
        bed.net.server()->route("POST", FakeSignInServices::tokenPath,
                                Response::withStatus(400, FakeSignInServices::oauthError("authorization_pending")));
        // Both locals start with values the checks below reject, so the test fails if the player
        // never reaches the point where it reads the widgets.
        bool openEnabled = true;
        QString code = "unread";
        const auto result = runDialog(bed, [&](QDialog* dialog, AuthFlow*) {
            // The status text is the sign that the address has been judged; reading the button
            // earlier could catch it before any reply came in.
            if (labelText(dialog, "microsoftStatus") != "Unexpected Microsoft sign-in address. Cancel and retry.")
                return false;
            openEnabled = dialog->findChild<QPushButton*>("openMicrosoft")->isEnabled();
            code = labelText(dialog, "microsoftCode");
            closeButton(dialog)->click();
            return true;
        });
        QVERIFY(!openEnabled);
        QCOMPARE(code, QString());
        QVERIFY(!result.account);
        QCOMPARE(result.message, QString("Microsoft sign-in cancelled."));
    }

    void cancellingBeforeACodeReturnsNoAccount_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("message");
        QTest::newRow("English") << false << "Microsoft sign-in cancelled.";
        QTest::newRow("French") << true << "Connexion Microsoft annulée.";
    }
    void cancellingBeforeACodeReturnsNoAccount()
    {
        QFETCH(bool, french);
        QFETCH(QString, message);
        SignInTestBed bed;
        QVERIFY(bed.started);
        // The delay holds the device code back, so the player cancels while the request is still
        // under way and no code has been shown.
        bed.net.server()->route("POST", FakeSignInServices::deviceCodePath,
                                Response::ok(deviceCodeReply("https://www.microsoft.com/link")).delayed(3000));
        const auto result = runDialog(
            bed,
            [](QDialog* dialog, AuthFlow* flow) {
                // Waits for a running flow, so that cancelling has a sign-in to stop and not just
                // an idle dialog to close.
                if (!flow || !flow->isRunning())
                    return false;
                closeButton(dialog)->click();
                return true;
            },
            french);
        QVERIFY(!result.account);
        QCOMPARE(result.message, message);
    }

    void aFailureStaysOpenAndReportsTheStage()
    {
        SignInTestBed bed;
        QVERIFY(bed.started);
        bed.net.server()->route("POST", FakeSignInServices::deviceCodePath, Response::withStatus(500, "{}"));
        QString closeText;
        QString status;
        const auto result = runDialog(bed, [&](QDialog* dialog, AuthFlow*) {
            // The caption turns to "Close" only after the sign-in has failed, which makes it the
            // signal to read the status. The dialog does not close on failure, so the player has
            // to click.
            if (closeButton(dialog)->text() != "Close")
                return false;
            closeText = closeButton(dialog)->text();
            status = labelText(dialog, "microsoftStatus");
            closeButton(dialog)->click();
            return true;
        });
        QCOMPARE(closeText, QString("Close"));
        QVERIFY(!result.account);
        // The returned message is a fixed first line followed by the status that was on screen.
        // The check below rules out an empty status, with which this comparison could pass without
        // naming a stage.
        QCOMPARE(result.message, QString("Microsoft sign-in not confirmed.\n") + status);
        QVERIFY(!status.isEmpty());
    }
};

QUILL_TEST(QuillmereMicrosoftDialogTest)
#include "QuillmereMicrosoftDialogTest.moc"
