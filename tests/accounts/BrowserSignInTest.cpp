/*
 * Runs the Microsoft sign-in and the silent refresh against a loopback HTTP server, with a
 * QNetworkAccessManager playing the browser. The code under test announces a sign-in page; the
 * test reads the redirect address and the state from its URL and sends a code back, over HTTP to
 * the local listener or through a SchemeRoute. The token exchange that follows lands on the
 * loopback server, whose recorded requests are then checked. init() builds a new test bed before
 * each test row, so request counts start from nothing. The tests move from a bare MSAStep to whole
 * accounts, and end with two flows competing for one account.
 */
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include "FakeSignInServices.h"
#include "LogCapture.h"
#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "accounts/AccountData.h"
#include "accounts/AccountList.h"
#include "accounts/MinecraftAccount.h"
#include "accounts/SignInReplyRoute.h"
#include "accounts/steps/MSAStep.h"

using namespace std::chrono_literals;

namespace {
using Response = LoopbackHttpServer::Response;

// The word SECRET is a marker: the log check in browserSignInMakesTheAccountReady searches for it,
// so a logged code would make that test fail.
const QString authCode = "auth-code-SECRET";

QString queryValue(const QUrl& url, const QString& name)
{
    return QUrlQuery(url).queryItemValue(name, QUrl::FullyDecoded);
}

// A form body has the same name=value pairs joined by & as a query string, so the query parser can
// read it. It leaves a plus sign as it is and does not turn it into a space.
QString formValue(const QByteArray& body, const QString& name)
{
    return QUrlQuery(QString::fromUtf8(body)).queryItemValue(name, QUrl::FullyDecoded);
}

// Whether something accepts connections there, waiting a few seconds at most.
bool accepts(const QString& address, quint16 port)
{
    // The probe sends nothing and closes when the socket goes out of scope, so a listener under
    // test sees an empty connection and must stay usable after it.
    QTcpSocket socket;
    socket.connectToHost(address, port);
    return socket.waitForConnected(5000);
}

// A route as the application hands it over when the launcher's URL scheme reaches this program.
class SchemeRoute final : public SignInReplyRoute
{
public:
    bool usesUrlScheme() const override { return true; }
    // The map takes the place of the redirect's query, with the entries "code" and "state".
    void deliver(const QVariantMap& reply) { emit replyReceived(reply); }
};
}  // namespace

// The browser sign-in and the silent refresh against the loopback services, with a simulated browser.
class BrowserSignInTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignInTestBed> m_bed;
    // Lives as long as the test object, while the bed is replaced for each row.
    QNetworkAccessManager m_browser;

    // The pointer is good only until cleanup() drops the bed, so callers fetch it anew and do not
    // keep it.
    LoopbackHttpServer* server() { return m_bed->net.server(); }

    // The code exchange, the refresh and the device-code polls share one token path, so the path
    // alone cannot tell them apart; the grant type in the body does.
    QList<LoopbackHttpServer::Request> tokenRequests(const QString& grantType)
    {
        QList<LoopbackHttpServer::Request> found;
        for (const auto& request : server()->requests())
            if (request.path == FakeSignInServices::tokenPath && formValue(request.body, "grant_type") == grantType)
                found.append(request);
        return found;
    }

    // What the browser does after the user signed in: it follows the redirect with the code and the state.
    void answerAsBrowser(const QUrl& signInPage, const QString& state, const QString& extra = {})
    {
        QUrl redirect(queryValue(signInPage, "redirect_uri"));
        // The extra text is a query that is already percent-encoded. With "error=access_denied"
        // the redirect carries error, code and state together, so even a declined sign-in arrives
        // with a code.
        QUrlQuery query(extra);
        query.addQueryItem("code", authCode);
        query.addQueryItem("state", state);
        redirect.setQuery(query);
        QNetworkReply* reply = m_browser.get(QNetworkRequest(redirect));
        connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    }

    // Signs in through the browser as soon as the flow shows its sign-in page.
    void signInWhenAsked(AuthFlow* flow)
    {
        // Call this before the flow starts; a page announced earlier would go unanswered and the
        // flow would keep waiting for its browser.
        connect(flow, &AuthFlow::authorizeWithBrowser, this,
                [this](QUrl page) { answerAsBrowser(page, queryValue(page, "state")); });
    }

    // A Microsoft account signed in before, with everything a refresh or a new sign-in could lose.
    MinecraftAccount::Ptr signedInAccount() const
    {
        auto account = MinecraftAccount::createBlankMSA();
        account->setSignInNetwork(m_bed->net.context());
        account->setSignInSecondLength(5ms);
        AccountData* data = account->accountData();
        // Has to match the configured client id, or a refresh ends as Disabled before sending
        // anything, as the "client id changed" row of silentRefresh shows.
        data->msaClientId = FakeSignInServices::clientId;
        data->msaToken.token = "old-msa";
        data->msaToken.refreshToken = "old-refresh";
        data->yggToken.token = "old-game";
        data->profile.id = "old-id";
        data->profile.name = "OldName";
        data->validity = ValidityLevel::Verified;
        return account;
    }

private slots:
    void init()
    {
        // Keeps a proxy configured on the machine from taking the requests meant for the listener
        // on 127.0.0.1.
        m_browser.setProxy(QNetworkProxy::NoProxy);
        m_bed = std::make_unique<SignInTestBed>();
        // A failed check in init() makes Qt Test skip the test function, so no test runs against a
        // server that did not start.
        QVERIFY(m_bed->started);
    }
    void cleanup() { m_bed.reset(); }

    void signInPageAsksForAnAccountAndAProofKey()
    {
        AccountData data;
        data.internalId = "keep-me";
        data.profile.name = "Someone";
        // Runs the step on its own, without a flow, so the test calls perform() itself and watches
        // the step's finished signal.
        MSAStep step(&data, *m_bed->net.context(), false);
        QSignalSpy pages(&step, &MSAStep::authorizeWithBrowser);
        QSignalSpy finished(&step, &AuthStep::finished);
        step.perform();
        // The page is announced before perform() returns, and its redirect_uri already names the
        // port, so the listener has to be open by then.
        QCOMPARE(pages.size(), 1);
        const QUrl page = pages.first().first().toUrl();
        QCOMPARE(page.path(), QString(FakeSignInServices::authorizePath));
        QCOMPARE(queryValue(page, "prompt"), "select_account");
        QCOMPARE(queryValue(page, "code_challenge_method"), "S256");
        QCOMPARE(queryValue(page, "client_id"), QString(FakeSignInServices::clientId));
        QCOMPARE(queryValue(page, "scope"), "XboxLive.SignIn XboxLive.offline_access");
        const QString challenge = queryValue(page, "code_challenge");
        // A SHA-256 hash has 32 bytes, or 256 bits. At 6 bits per base64 character that takes 43
        // characters without padding.
        QVERIFY(challenge.size() >= 43);
        const QUrl redirect(queryValue(page, "redirect_uri"));
        QCOMPARE(redirect.host(), "127.0.0.1");
        QVERIFY(redirect.port() > 0);
        // The sign-in starts on a fresh record that keeps only the account's identity.
        QCOMPARE(data.internalId, "keep-me");
        QVERIFY(data.profile.name.isEmpty());

        answerAsBrowser(page, queryValue(page, "state"));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().at(0).value<AccountTaskState>(), AccountTaskState::Busy);
        QCOMPARE(finished.first().at(1).toString(), "Got MSA token");

        const auto exchanges = tokenRequests("authorization_code");
        QCOMPARE(exchanges.size(), 1);
        const QByteArray verifier = formValue(exchanges.first().body, "code_verifier").toUtf8();
        QVERIFY(!verifier.isEmpty());
        // Derives the challenge again from the verifier, which the step reveals only with the code
        // exchange. The URL-safe alphabet and the missing padding are part of the match: ordinary
        // base64 may contain + or / and would end in = here.
        const QByteArray expected = QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        QCOMPARE(challenge.toUtf8(), expected);
        QCOMPARE(formValue(exchanges.first().body, "code"), authCode);

        QCOMPARE(data.msaToken.token, QString(FakeSignInServices::msaAccessToken));
        QCOMPARE(data.msaToken.refreshToken, QString(FakeSignInServices::msaRefreshToken));
        QCOMPARE(data.msaClientId, QString(FakeSignInServices::clientId));
        // Both sides are points in time in UTC, so the machine's time zone has no influence.
        QVERIFY(data.msaToken.expiresAt > QDateTime::currentDateTimeUtc());
        // The listener is gone once the sign-in has its answer.
        QVERIFY(!accepts("127.0.0.1", quint16(redirect.port())));
    }

    void listenerTakesLoopbackOnlyAndTheRightState()
    {
        AccountData data;
        MSAStep step(&data, *m_bed->net.context(), false);
        QSignalSpy pages(&step, &MSAStep::authorizeWithBrowser);
        QSignalSpy finished(&step, &AuthStep::finished);
        step.perform();
        QCOMPARE(pages.size(), 1);
        const QUrl page = pages.first().first().toUrl();
        // The port is read from the announced redirect, as it is not known beforehand.
        const quint16 port = quint16(QUrl(queryValue(page, "redirect_uri")).port());
        QVERIFY(accepts("127.0.0.1", port));
        // Another loopback address reaches a listener on every interface, but not one on 127.0.0.1.
        QVERIFY(!accepts("127.0.0.2", port));

        // This signal also fires for replies that end in an error, so it proves that the forged
        // request is over without saying how it was answered.
        QSignalSpy served(&m_browser, &QNetworkAccessManager::finished);
        answerAsBrowser(page, "forged-state");
        QVERIFY(served.wait(5000));
        // Leaves time for a wrongly started token exchange to reach the server; checked at once,
        // the missing request would prove nothing.
        QTest::qWait(200);
        QVERIFY(finished.isEmpty());
        QVERIFY(tokenRequests("authorization_code").isEmpty());

        // The forged answer must not use up the sign-in: the same listener and the same state
        // still accept the right one.
        answerAsBrowser(page, queryValue(page, "state"));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().at(0).value<AccountTaskState>(), AccountTaskState::Busy);
        QCOMPARE(tokenRequests("authorization_code").size(), 1);
    }

    void urlSchemeReplyReachesTheSignIn()
    {
        // Declared before the step that holds a pointer to it, so it is destroyed after the step.
        SchemeRoute route;
        AccountData data;
        MSAStep step(&data, *m_bed->net.context(), false, &route);
        QSignalSpy pages(&step, &MSAStep::authorizeWithBrowser);
        QSignalSpy finished(&step, &AuthStep::finished);
        step.perform();
        QCOMPARE(pages.size(), 1);
        const QUrl page = pages.first().first().toUrl();
        QCOMPARE(queryValue(page, "redirect_uri"), "quillmere-launcher://oauth/microsoft");
        // The state has to come from the page here too, just as it does for a reply over HTTP.
        route.deliver({{"code", authCode}, {"state", queryValue(page, "state")}});
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().at(0).value<AccountTaskState>(), AccountTaskState::Busy);
        QCOMPARE(data.msaToken.token, QString(FakeSignInServices::msaAccessToken));
        // A finished sign-in takes no further replies.
        route.deliver({{"code", authCode}, {"state", queryValue(page, "state")}});
        // An exchange started by the second reply would need the event loop to reach the server,
        // so the test lets it run before counting.
        QTest::qWait(200);
        QCOMPARE(tokenRequests("authorization_code").size(), 1);
    }

    void accountsOfTheListSignInThroughItsRoute_data()
    {
        // The two rows swap the order of setSignInReplyRoute() and addAccount(). The list must
        // hand its route to accounts added later as well as to those it already holds.
        QTest::addColumn<bool>("routeFirst");
        QTest::newRow("account added after the route") << true;
        QTest::newRow("route handed to a list that holds the account") << false;
    }
    void accountsOfTheListSignInThroughItsRoute()
    {
        QFETCH(bool, routeFirst);
        SchemeRoute route;
        AccountList list;
        // The network is given to the list and not to the account, so the sign-in also relies on
        // the list passing it on.
        list.setSignInNetwork(m_bed->net.context());
        auto account = MinecraftAccount::createBlankMSA();
        if (routeFirst)
            list.setSignInReplyRoute(&route);
        list.addAccount(account);
        if (!routeFirst)
            list.setSignInReplyRoute(&route);
        auto flow = account->login(false);
        // The spy must exist before start(), or a page announced during that call would be missed.
        QSignalSpy pages(flow.get(), &AuthFlow::authorizeWithBrowser);
        flow->start();
        QTRY_COMPARE(pages.size(), 1);
        const QUrl page = pages.first().first().toUrl();
        QCOMPARE(queryValue(page, "redirect_uri"), "quillmere-launcher://oauth/microsoft");
        route.deliver({{"code", authCode}, {"state", queryValue(page, "state")}});
        QVERIFY(runToEnd(flow.get()));
        QVERIFY2(flow->wasSuccessful(), qPrintable(flow->failReason()));
        QCOMPARE(account->accountState(), AccountState::Ready);
    }

    void browserSignInMakesTheAccountReady()
    {
        // Created first, so that the capture covers everything the account and its flow write.
        LogCapture log;
        auto account = MinecraftAccount::createBlankMSA();
        account->setSignInNetwork(m_bed->net.context());
        const QString internalId = account->internalId();
        QSignalSpy changed(account.get(), &MinecraftAccount::changed);
        auto flow = account->login(false);
        signInWhenAsked(flow.get());
        QVERIFY(runToEnd(flow.get()));
        QVERIFY2(flow->wasSuccessful(), qPrintable(flow->failReason()));
        QCOMPARE(account->accountState(), AccountState::Ready);
        // A single notification for the whole sign-in: the steps in between must not announce a
        // half-filled record.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(account->internalId(), internalId);
        QCOMPARE(account->profileName(), QString(FakeSignInServices::profileName));
        QCOMPARE(account->accountData()->msaToken.refreshToken, QString(FakeSignInServices::msaRefreshToken));
        QCOMPARE(account->accountData()->accessToken(), QString(FakeSignInServices::gameToken));
        QVERIFY2(!log.contains("SECRET"), qPrintable(log.text()));
    }

    void silentRefresh_data()
    {
        QTest::addColumn<QString>("recordClientId");
        QTest::addColumn<QString>("refreshToken");
        QTest::addColumn<QString>("configuredClientId");
        QTest::addColumn<int>("tokenStatus");
        QTest::addColumn<AccountState>("state");
        // False means the refresh has to be refused locally, before any request leaves. That holds
        // for a changed client id, a missing client id and a missing refresh token.
        QTest::addColumn<bool>("requestsExpected");
        const QString id = FakeSignInServices::clientId;
        QTest::newRow("renewed") << id << "old-refresh" << id << 200 << AccountState::Ready << true;
        QTest::newRow("client id changed") << "another-client"
                                           << "old-refresh" << id << 200 << AccountState::Disabled << false;
        QTest::newRow("no client id configured")
            << id << "old-refresh" << QString() << 200 << AccountState::Disabled << false;
        QTest::newRow("no refresh token") << id << QString() << id << 200 << AccountState::Disabled << false;
        QTest::newRow("token service down") << id << "old-refresh" << id << 503 << AccountState::Offline << true;
        QTest::newRow("refresh refused") << id << "old-refresh" << id << 400 << AccountState::Errored << true;
    }
    void silentRefresh()
    {
        QFETCH(QString, recordClientId);
        QFETCH(QString, refreshToken);
        QFETCH(QString, configuredClientId);
        QFETCH(int, tokenStatus);
        QFETCH(AccountState, state);
        QFETCH(bool, requestsExpected);
        // Changes the context inside the current bed; init() builds a new bed before the next row,
        // so the change does not carry over.
        m_bed->net.context()->clientId = configuredClientId;
        // The 503 and the 400 row get the same invalid_grant body, so the HTTP status alone has to
        // separate Offline from Errored.
        if (tokenStatus != 200)
            server()->route("POST", FakeSignInServices::tokenPath,
                            Response::withStatus(tokenStatus, FakeSignInServices::oauthError("invalid_grant"))
                                .header("Content-Type", "application/json"));
        auto account = signedInAccount();
        AccountData* data = account->accountData();
        // Overwrites the defaults of signedInAccount() with the row's values before refresh()
        // reads them.
        data->msaClientId = recordClientId;
        data->msaToken.refreshToken = refreshToken;

        auto flow = account->refresh();
        QVERIFY(runToEnd(flow.get()));
        QCOMPARE(account->accountState(), state);
        // Compares both ways: a row that expects requests also fails if none arrived.
        QCOMPARE(server()->requests().isEmpty(), !requestsExpected);
        if (state == AccountState::Ready) {
            const auto refreshes = tokenRequests("refresh_token");
            QCOMPARE(refreshes.size(), 1);
            QCOMPARE(formValue(refreshes.first().body, "refresh_token"), "old-refresh");
            QCOMPARE(data->msaToken.token, QString(FakeSignInServices::msaAccessToken));
            QCOMPARE(data->profile.name, QString(FakeSignInServices::profileName));
        } else {
            // A failed refresh must give a reason and leave the old tokens in place, so that
            // nothing is lost when the service is merely down.
            QVERIFY(!account->lastError().isEmpty());
            QCOMPARE(data->msaToken.token, "old-msa");
            // Compared with the row's own value because one row starts with an empty refresh
            // token.
            QCOMPARE(data->msaToken.refreshToken, refreshToken);
        }
    }

    void failedSignInKeepsTheAccount_data()
    {
        QTest::addColumn<QString>("browserExtra");
        QTest::addColumn<QString>("lastError");
        QTest::newRow("code refused") << QString() << "Microsoft user authentication failed.";
        // The reply carries an error and a code at once. The expected text is the one from the
        // browser, so the error has to win over the code, whose exchange would have given the
        // other row's text.
        QTest::newRow("user declined") << "error=access_denied&error_description=The%20user%20declined."
                                       << "The user declined.";
    }
    void failedSignInKeepsTheAccount()
    {
        QFETCH(QString, browserExtra);
        QFETCH(QString, lastError);
        // The token service refuses in both rows, so no sign-in here can succeed by accident.
        server()->route("POST", FakeSignInServices::tokenPath,
                        Response::withStatus(400, FakeSignInServices::oauthError("invalid_grant"))
                            .header("Content-Type", "application/json"));
        auto account = signedInAccount();
        const QString internalId = account->internalId();
        auto flow = account->login(false);
        // Connects its own handler because signInWhenAsked() has no way to add the error fields to
        // the answer.
        connect(flow.get(), &AuthFlow::authorizeWithBrowser, this,
                [this, browserExtra](QUrl page) { answerAsBrowser(page, queryValue(page, "state"), browserExtra); });
        QVERIFY(runToEnd(flow.get()));
        QVERIFY(!flow->wasSuccessful());
        const AccountData* data = account->accountData();
        // The state reports the failed attempt, while the checks below expect the record itself to
        // be unchanged. A browser sign-in empties the record it works on, so these values survive
        // only if the account's own data is kept apart or put back.
        QCOMPARE(account->accountState(), AccountState::Expired);
        QCOMPARE(account->lastError(), lastError);
        QCOMPARE(account->internalId(), internalId);
        QCOMPARE(data->msaToken.token, "old-msa");
        QCOMPARE(data->msaToken.refreshToken, "old-refresh");
        QCOMPARE(data->accessToken(), "old-game");
        QCOMPARE(data->profileName(), "OldName");
        QCOMPARE(data->validity, ValidityLevel::Verified);
        // The account has to be released after a failure as well.
        QVERIFY(!account->isActive());
    }

    void eitherWayTheLoserIsAborted_data()
    {
        QTest::addColumn<bool>("browserWins");
        QTest::newRow("device code wins") << false;
        QTest::newRow("browser wins") << true;
    }
    void eitherWayTheLoserIsAborted()
    {
        QFETCH(bool, browserWins);
        // Without this route the device-code flow could get its tokens first and spoil the row in
        // which the browser should win.
        if (browserWins) {
            // The device code is never confirmed.
            server()->route("POST", FakeSignInServices::tokenPath, [](const LoopbackHttpServer::Request& request) {
                // The authorization_pending error tells a device-code client to keep polling, so
                // that flow stays alive without ever finishing. Only the exchange of the browser's
                // code gets tokens.
                if (formValue(request.body, "grant_type") != "authorization_code")
                    return Response::withStatus(400, FakeSignInServices::oauthError("authorization_pending"));
                return Response::ok(FakeSignInServices::msaTokenReply()).header("Content-Type", "application/json");
            });
        }
        auto account = MinecraftAccount::createBlankMSA();
        account->setSignInNetwork(m_bed->net.context());
        // With a second cut to 5 ms, an interval of 5 seconds would pass in 25 ms, so the 300 ms
        // watch further down has room for several polls.
        account->setSignInSecondLength(5ms);
        const MinecraftAccount::SignInFlows flows = account->loginEitherWay();
        const AuthFlow::Ptr browser = flows.browser;
        const AuthFlow::Ptr deviceCode = flows.deviceCode;
        QVERIFY(browser && deviceCode);
        // Two flows belong to the account at this point, but the browser flow is the one it
        // presents as its current task.
        QCOMPARE(account->currentTask(), browser);
        QUrl page;
        connect(browser.get(), &AuthFlow::authorizeWithBrowser, this, [&page](QUrl url) { page = url; });
        // In the device-code row the page is stored but not answered, so the browser flow stays
        // open until it is aborted.
        if (browserWins)
            signInWhenAsked(browser.get());
        // Created after loginEitherWay(), so activity announced by that call is not counted and
        // only the end of the sign-in should appear.
        QSignalSpy activity(account.get(), &MinecraftAccount::activityChanged);
        QSignalSpy browserAborted(browser.get(), &Task::aborted);
        QSignalSpy deviceFinished(deviceCode.get(), &Task::finished);
        browser->start();
        deviceCode->start();
        AuthFlow::Ptr winner = browserWins ? browser : deviceCode;
        AuthFlow::Ptr loser = browserWins ? deviceCode : browser;
        QTRY_VERIFY_WITH_TIMEOUT(winner->wasSuccessful(), 10000);
        // Checked without any further wait: once the winner counts as successful, the loser must
        // already have stopped.
        QVERIFY(!loser->isRunning());
        QVERIFY(!loser->wasSuccessful());
        QCOMPARE(account->accountState(), AccountState::Ready);
        QCOMPARE(account->profileName(), QString(FakeSignInServices::profileName));
        QVERIFY(!account->isActive());
        // Two flows end but only one signal may come, with the value false; the loser's end must
        // not be announced a second time.
        QCOMPARE(activity.size(), 1);
        QCOMPARE(activity.first().first().toBool(), false);
        QVERIFY(page.isValid());
        const quint16 port = quint16(QUrl(queryValue(page, "redirect_uri")).port());
        // The listener has to be closed whichever flow won, so its port must refuse connections in
        // both rows.
        QVERIFY(!accepts("127.0.0.1", port));
        if (browserWins) {
            QCOMPARE(deviceFinished.size(), 1);
            // The aborted device-code sign-in stops polling; a poll already on its way may still arrive.
            QTest::qWait(100);
            // The count is taken only after the pause, so a poll that was still under way is part
            // of the starting value and does not look like a new one.
            const int polls = tokenRequests("urn:ietf:params:oauth:grant-type:device_code").size();
            QTest::qWait(300);
            QCOMPARE(tokenRequests("urn:ietf:params:oauth:grant-type:device_code").size(), polls);
        } else {
            QCOMPARE(browserAborted.size(), 1);
            // A late answer of the browser reaches nothing.
            answerAsBrowser(page, queryValue(page, "state"));
            QTest::qWait(200);
            // Neither the closed listener nor the aborted flow may turn the late code into a token
            // exchange.
            QVERIFY(tokenRequests("authorization_code").isEmpty());
        }
        // The loser never wrote into the account's record.
        QCOMPARE(account->accountData()->msaToken.token, QString(FakeSignInServices::msaAccessToken));
        // Aborting the loser must not leave an error text on an account that has just signed in.
        QVERIFY(account->lastError().isEmpty());
    }
};

QUILL_TEST(BrowserSignInTest)
#include "BrowserSignInTest.moc"
