/*
 * Runs the Microsoft sign-in dialog against fake services and checks what it shows, which account
 * it returns and how its two sign-ins, by browser and by device code, end each other. The tests of
 * the whole flow block in a modal loop, so the timers that play the user or limit the wait are
 * started before that call. The others build the dialog with a null context and call its slots by
 * name, so no sign-in runs. The QR code is checked by its pixels and, where zbarimg is installed,
 * by reading it back.
 */
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>

#include "FakeSignInServices.h"
#include "LogCapture.h"
#include "TestRegistry.h"
#include "accounts/AccountList.h"
#include "ui/accounts/MSALoginDialog.h"

namespace {
// The box around the dark pixels of the image; empty when there are none.
QRect darkBounds(const QImage& image)
{
    // Starts as a null rectangle. Uniting that with another one gives the other, so the first dark
    // pixel sets the box and later ones extend it.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // qGray() runs from 0 for black to 255 for white, so 128 splits the range in the
            // middle.
            if (qGray(image.pixel(x, y)) < 128)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// What zbarimg reads from the pixmap; null when zbarimg is not installed.
QString decodeQr(const QPixmap& pixmap)
{
    // The caller tells two cases apart: a null result means the tool is absent and skips the
    // check, while the failure texts further down are not null and so fail the comparison with the
    // expected text.
    const QString zbarimg = QStandardPaths::findExecutable("zbarimg");
    if (zbarimg.isEmpty())
        return {};
    QTemporaryDir dir;
    const QString file = dir.filePath("qr.png");
    // Enlarged without smoothing, so the edges of the squares stay sharp for the reader.
    if (!pixmap.scaled(600, 600, Qt::KeepAspectRatio, Qt::FastTransformation).save(file))
        return "unsaved";
    QProcess process;
    process.start(zbarimg, {"--raw", "-q", file});
    if (!process.waitForFinished(10000))
        return "zbarimg timed out";
    // With --raw the output is the bare content without the type of the symbol; trimmed() takes
    // off the line end.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// FullyDecoded matters for redirect_uri: it is a URL inside the query of another URL, and its
// percent-encoding has to be undone before it can be used as an address.
QString queryValue(const QUrl& url, const QString& name)
{
    return QUrlQuery(url).queryItemValue(name, QUrl::FullyDecoded);
}

// The sign-in page the dialog offers on its button; invalid before the browser sign-in supplied it.
QUrl signInPage(const MSALoginDialog& dialog)
{
    // The address is read out of the tool tip by removing the markup around it. The removed text
    // must match the dialog's markup exactly, or the rest would not be a usable address.
    QString tip = dialog.findChild<QPushButton*>("loginButton")->toolTip();
    tip.remove("<div style='width: 200px;'>").remove("</div>");
    return tip.isEmpty() ? QUrl() : QUrl(tip);
}

// Calls the slot through the meta-object, so it need not be public; name and argument types must
// match its signature or invokeMethod() returns false. A failing QVERIFY leaves this helper only:
// the test is marked as failed, but the caller goes on.
void showCode(MSALoginDialog& dialog, const QString& url, const QString& code)
{
    QVERIFY(QMetaObject::invokeMethod(&dialog, "authorizeWithBrowserWithExtra", Q_ARG(QString, url),
                                      Q_ARG(QString, code), Q_ARG(int, 900)));
}
}  // namespace

class MSALoginDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Nobody opens the browser page in this test, so the device code is the one sign-in that can
    // complete.
    void deviceCodeWinsAndTheBrowserListenerCloses()
    {
        SignInTestBed bed;
        QVERIFY(bed.started);
        MSALoginDialog dialog(bed.net.context());
        // Bounds the modal loop should the sign-in never end.
        QTimer::singleShot(20000, &dialog, &QDialog::reject);
        // Blocks until the dialog ends. When the time limit rejects it, the result is Rejected and
        // the test fails here instead of hanging.
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(dialog.findChild<QLabel*>("code")->text(), QString("QUILL-42"));
        QVERIFY(dialog.findChild<QLabel*>("qrMessage")->text().contains("https://example.invalid/link"));

        // The browser sign-in offered its page with the listener's address; the device code won, so the
        // listener no longer takes connections.
        QString tip = dialog.findChild<QPushButton*>("loginButton")->toolTip();
        tip.remove("<div style='width: 200px;'>").remove("</div>");
        const QUrl page(tip);
        QVERIFY2(page.isValid() && !tip.isEmpty(), qPrintable(tip));
        const QUrl redirect(QUrlQuery(page).queryItemValue("redirect_uri", QUrl::FullyDecoded));
        // port() is -1 when the address has none. Without this check, the failed connection below
        // could come from a wrong port and not from a closed listener.
        QVERIFY(redirect.port() > 0);
        QTcpSocket socket;
        socket.connectToHost("127.0.0.1", quint16(redirect.port()));
        // False both for a refused connection and after three seconds without an answer.
        QVERIFY(!socket.waitForConnected(3000));
    }

    // Both sign-ins run; the account stops the loser, whose end must not end the dialog. As the account list
    // page and the launch's sign-in-again do, the returned account is added to the list.
    void eitherWinnerAddsTheAccount_data()
    {
        QTest::addColumn<bool>("browserWins");
        QTest::newRow("browser wins") << true;
        QTest::newRow("device code wins") << false;
    }
    void eitherWinnerAddsTheAccount()
    {
        QFETCH(bool, browserWins);
        using Response = LoopbackHttpServer::Response;
        SignInTestBed bed;
        QVERIFY(bed.started);
        if (browserWins) {
            // The device code is never confirmed.
            bed.net.server()->route("POST", FakeSignInServices::tokenPath, [](const LoopbackHttpServer::Request& r) {
                // Both sign-ins ask for their token on the same path and are told apart by the
                // grant_type in the form body. The browser's authorization_code gets a token; the
                // device code is answered with authorization_pending, the OAuth reply that tells
                // it to keep polling.
                if (QUrlQuery(QString::fromUtf8(r.body)).queryItemValue("grant_type") != "authorization_code")
                    return Response::withStatus(400, FakeSignInServices::oauthError("authorization_pending"));
                return Response::ok(FakeSignInServices::msaTokenReply()).header("Content-Type", "application/json");
            });
        }
        // newAccount() makes the dialog itself, so the test can reach it just by searching the
        // children of this widget.
        QWidget parent;
        QNetworkAccessManager browser;
        // Keeps the request to the loopback listener from going through a proxy set on the system.
        browser.setProxy(QNetworkProxy::NoProxy);
        QStringList shown;
        // The timer below fires every 20 ms. These two flags limit the connection to finished()
        // and the opening of the page to one time each.
        bool watching = false;
        bool answered = false;
        // Plays the player: it opens the sign-in page (and signs in) once the dialog offers it, and notes every
        // text the dialog shows when it ends.
        QTimer player;
        connect(&player, &QTimer::timeout, this, [&] {
            auto* dialog = parent.findChild<MSALoginDialog*>();
            // The timer is already running before newAccount() has made the dialog, so early ticks
            // may find none.
            if (!dialog)
                return;
            if (!watching) {
                watching = true;
                // The texts are copied while finished() is emitted, when the dialog is sure to
                // exist; after newAccount() has returned there may be no dialog to ask.
                connect(dialog, &QDialog::finished, this, [&shown, dialog] {
                    for (const QLabel* label : dialog->findChildren<QLabel*>())
                        shown << label->text();
                });
            }
            // Invalid until the browser sign-in has supplied its page, so the check is repeated at
            // the next tick.
            const QUrl page = signInPage(*dialog);
            if (!browserWins || answered || !page.isValid())
                return;
            answered = true;
            // Does what the sign-in page would do after a login: it sends the browser to
            // redirect_uri with a code and the state from the page's own query. The state has to
            // come back unchanged, as it ties the answer to the request.
            QUrl redirect(queryValue(page, "redirect_uri"));
            QUrlQuery query;
            query.addQueryItem("code", "auth-code-SECRET");
            query.addQueryItem("state", queryValue(page, "state"));
            redirect.setQuery(query);
            QNetworkReply* reply = browser.get(QNetworkRequest(redirect));
            connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        });
        // Has to run before newAccount(), which does not return until the dialog has ended; the
        // ticks are handled in its modal loop.
        player.start(20);
        // Bounds the modal loop should the sign-in never end.
        QTimer::singleShot(15000, &parent, [&parent] {
            // Looked up when the timer fires, because the dialog does not exist yet when the timer
            // is set.
            if (auto* dialog = parent.findChild<MSALoginDialog*>())
                dialog->reject();
        });

        LogCapture log;
        const MinecraftAccount::Ptr account = MSALoginDialog::newAccount(bed.net.context(), &parent);
        player.stop();
        // A null account means that the dialog ended without a sign-in. The collected texts are
        // then printed, as they hold the reason shown to the user.
        QVERIFY2(account, qPrintable(shown.join('\n')));
        AccountList accounts;
        accounts.addAccount(account);
        QCOMPARE(accounts.count(), 1);
        QCOMPARE(account->accountState(), AccountState::Ready);
        QCOMPARE(account->profileName(), QString(FakeSignInServices::profileName));
        QVERIFY(!account->isActive());
        QVERIFY(account->lastError().isEmpty());
        // Without this, the loop below would pass on an empty list without having checked a text.
        QVERIFY(!shown.isEmpty());
        for (const QString& text : std::as_const(shown))
            QVERIFY2(!text.contains("Task aborted"), qPrintable(text));
        QVERIFY2(!log.contains("Task aborted"), qPrintable(log.text()));
        // One login to the game service shows that just one sign-in went on to the later steps; 2
        // would mean that the loser was not stopped in time.
        QCOMPARE(bed.net.server()->requestCount(FakeSignInServices::gameLoginPath), 1);
    }

    // The code is added as ?otc= only when the address is exactly the short page and there is a
    // code. The last row differs in one capital letter, which means nothing in a host name, but
    // the texts are compared as they stand and the address stays bare.
    void qrCarriesTheCodeOnlyForTheShortPage_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("qrText");
        QTest::newRow("short page") << "https://www.microsoft.com/link"
                                    << "AB12CD34"
                                    << "https://www.microsoft.com/link?otc=AB12CD34";
        QTest::newRow("short page, no code") << "https://www.microsoft.com/link"
                                             << ""
                                             << "https://www.microsoft.com/link";
        QTest::newRow("other page") << "https://login.example/devicelogin"
                                    << "AB12CD34"
                                    << "https://login.example/devicelogin";
        QTest::newRow("case differs") << "https://www.Microsoft.com/link"
                                      << "AB12CD34"
                                      << "https://www.Microsoft.com/link";
    }
    void qrCarriesTheCodeOnlyForTheShortPage()
    {
        QFETCH(QString, url);
        QFETCH(QString, code);
        QFETCH(QString, qrText);
        MSALoginDialog dialog(nullptr);
        showCode(dialog, url, code);
        QCOMPARE(dialog.qrText(), qrText);
        QCOMPARE(dialog.findChild<QLabel*>("code")->text(), code);
        const QString message = dialog.findChild<QLabel*>("qrMessage")->text();
        QVERIFY2(message.contains(QString("<a href=\"%1\">%1</a>").arg(url)), qPrintable(message));
        // Page 1 is the one with the code; failureShowsTheReasonLineByLine() expects page 0.
        QCOMPARE(dialog.findChild<QStackedWidget*>("stackedWidget")->currentIndex(), 1);
        const QPixmap pixmap = dialog.findChild<QLabel*>("qr")->pixmap();
        QVERIFY(!pixmap.isNull());
        // Confirms that the picture carries the text qrText() reports. It comes last, so the other
        // checks have run even where the tool is absent and the row is skipped.
        const QString decoded = decodeQr(pixmap);
        if (decoded.isNull())
            QSKIP("zbarimg (zbar-tools) is not installed");
        QCOMPARE(decoded, qrText);
    }

    void copyCodePutsTheCodeOnTheClipboard()
    {
        MSALoginDialog dialog(nullptr);
        showCode(dialog, "https://www.microsoft.com/link", "XY98ZW76");
        // Cleared after the code is shown, so the text found below can only have been put there by
        // the click.
        QApplication::clipboard()->clear();
        dialog.findChild<QPushButton*>("copyCode")->click();
        QCOMPARE(QApplication::clipboard()->text(), QString("XY98ZW76"));
    }

    void qrSymbolIsCentredInEightyPercent()
    {
        QImage image(150, 150, QImage::Format_RGB32);
        // A new QImage has undefined content. The white fill also keeps the background out of
        // darkBounds().
        image.fill(Qt::white);
        QPainter painter(&image);
        // At most 80 % of the square, centred.
        paintQR(painter, QSize(150, 150), "https://www.microsoft.com/link?otc=AB12CD34", Qt::black);
        // Finishes the drawing before the pixels are read.
        painter.end();
        const QRect bounds = darkBounds(image);
        QVERIFY(!bounds.isEmpty());
        // 80 % of 150 is 120, and centring leaves (150 - 120) / 2 = 15 pixels on each side.
        QVERIFY2(QRect(15, 15, 120, 120).contains(bounds),
                 qPrintable(
                     QString("%1,%2 %3x%4").arg(bounds.x()).arg(bounds.y()).arg(bounds.width()).arg(bounds.height())));
        // Sets a lower limit as well, since a tiny symbol would also lie within the allowed
        // square.
        QVERIFY(bounds.width() >= 100);
        // The pixels run from 0 to 149 and right() is the last one covered, so 149 - right() is
        // the right margin: a symbol from 17 to 132 has 17 on both sides. One pixel of difference
        // is accepted, because an odd remainder cannot be halved.
        QVERIFY(qAbs(bounds.left() - (149 - bounds.right())) <= 1);
        QVERIFY(qAbs(bounds.top() - (149 - bounds.bottom())) <= 1);
    }

    void failureShowsTheReasonLineByLine()
    {
        MSALoginDialog dialog(nullptr);
        // The text has three lines, the middle one empty. Lines with text are wrapped in red and
        // followed by a break, while the empty one gives just a break, which accounts for the two
        // in a row below.
        QVERIFY(QMetaObject::invokeMethod(&dialog, "onTaskFailed", Q_ARG(QString, "first\n\nlast")));
        QCOMPARE(dialog.findChild<QLabel*>("status")->text(),
                 QString("<font color='red'>first</font><br /><br /><font color='red'>last</font><br />"));
        QCOMPARE(dialog.findChild<QStackedWidget*>("stackedWidget")->currentIndex(), 0);
    }
};

QUILL_TEST(MSALoginDialogTest)
#include "MSALoginDialogTest.moc"
