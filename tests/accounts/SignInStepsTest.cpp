#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "FakeSignInServices.h"
#include "LogCapture.h"
#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "accounts/AccountData.h"
#include "accounts/steps/GameServicesSteps.h"
#include "accounts/steps/MSADeviceCodeStep.h"
#include "accounts/steps/MSAStep.h"
#include "accounts/steps/XboxAuthorizationStep.h"
#include "accounts/steps/XboxUserStep.h"

namespace {
using Response = LoopbackHttpServer::Response;

struct Outcome
{
    AccountTaskState state = AccountTaskState::Waiting;
    QString message;
    int reports = 0;
};

// Performs the step and waits (bounded) for its one report.
Outcome runStep(AuthStep& step)
{
    QSignalSpy spy(&step, &AuthStep::finished);
    step.perform();
    if (spy.isEmpty() && !spy.wait(10000))
        return {};
    QTest::qWait(20);  // a second report would show here
    return {spy.first().at(0).value<AccountTaskState>(), spy.first().at(1).toString(), int(spy.size())};
}

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson();
}

using namespace std::chrono_literals;

// Every step that sends a token or code, by name, working on the record.
std::unique_ptr<AuthStep> makeStep(const QString& name, AccountData* data, const Net::Context& net)
{
    if (name == "device code")
        return std::make_unique<MSADeviceCodeStep>(data, net, 5ms);
    if (name == "browser sign-in")
        return std::make_unique<MSAStep>(data, net, false);
    if (name == "token refresh")
        return std::make_unique<MSAStep>(data, net, true);
    if (name == "xbox user")
        return std::make_unique<XboxUserStep>(data, net);
    if (name == "xsts")
        return std::make_unique<XboxAuthorizationStep>(data, net, &data->xrpMcToken, "rp://game/", "Mojang");
    if (name == "game login")
        return std::make_unique<LauncherLoginStep>(data, net);
    if (name == "profile")
        return std::make_unique<MinecraftProfileStep>(data, net);
    return nullptr;
}

// A service that answers with everything it was sent, as some do in their error replies.
LoopbackHttpServer::Handler echo(int status)
{
    return [status](const LoopbackHttpServer::Request& request) {
        QString sent = QString::fromUtf8(request.body);
        for (const auto& [name, value] : request.headers)
            sent += "\n" + QString::fromUtf8(name + ": " + value);
        return Response::withStatus(status, json({{"error", "invalid_request"}, {"sent", sent}}));
    };
}
}  // namespace

class SignInStepsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignInTestBed> m_bed;
    AccountData m_data;

private slots:
    void init()
    {
        m_bed = std::make_unique<SignInTestBed>();
        QVERIFY(m_bed->started);
        m_data = AccountData();
        m_data.msaToken.token = FakeSignInServices::msaAccessToken;
        m_data.userToken.token = FakeSignInServices::userToken;
        m_data.userToken.extra["uhs"] = FakeSignInServices::userHash;
        m_data.xrpMcToken.token = FakeSignInServices::xstsToken;
        m_data.xrpMcToken.extra["uhs"] = FakeSignInServices::userHash;
        m_data.yggToken.token = FakeSignInServices::gameToken;
    }
    void cleanup() { m_bed.reset(); }

    // A plain-http address that is no loopback address: the step must refuse before sending anything.
    void plainHttpServicesGetNoCredentials_data()
    {
        QTest::addColumn<QString>("step");
        for (const char* step :
             {"device code", "browser sign-in", "token refresh", "xbox user", "xsts", "game login", "profile"})
            QTest::newRow(step) << step;
    }
    void plainHttpServicesGetNoCredentials()
    {
        QFETCH(QString, step);
        // A name, not an address: it reaches the loopback server, but nothing tells that it stays on this machine.
        const QString plain = QString("http://localhost:%1").arg(m_bed->net.server()->port());
        m_bed->net.context()->signIn = {plain, plain, plain, plain};
        m_data.msaClientId = FakeSignInServices::clientId;
        m_data.msaToken.refreshToken = FakeSignInServices::msaRefreshToken;
        const std::unique_ptr<AuthStep> made = makeStep(step, &m_data, *m_bed->net.context());
        const Outcome outcome = runStep(*made);
        QCOMPARE(outcome.state, AccountTaskState::ErrorSoft);
        QCOMPARE(outcome.reports, 1);
        QCOMPARE(outcome.message,
                 QString("The sign-in service address %1 is not secure; only https is allowed.").arg(plain));
        QTest::qWait(100);
        QVERIFY(m_bed->net.server()->requests().isEmpty());
    }

    // A failing service that echoes the request puts tokens into its reply body; that body is logged only in the
    // credentials category, which shows nothing below warnings unless switched on.
    void failedReplyBodiesStayInTheCredentialsLog_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("device code poll") << "device code" << FakeSignInServices::tokenPath << 400;
        QTest::newRow("xbox user") << "xbox user" << FakeSignInServices::userAuthPath << 400;
        QTest::newRow("xsts") << "xsts" << FakeSignInServices::xstsPath << 403;
        QTest::newRow("game login") << "game login" << FakeSignInServices::gameLoginPath << 400;
        QTest::newRow("profile") << "profile" << FakeSignInServices::profilePath << 500;
    }
    void failedReplyBodiesStayInTheCredentialsLog()
    {
        QFETCH(QString, step);
        QFETCH(QString, path);
        QFETCH(int, status);
        m_bed->net.server()->route(path == FakeSignInServices::profilePath ? "GET" : "POST", path, echo(status));
        {
            LogCapture log;
            const std::unique_ptr<AuthStep> made = makeStep(step, &m_data, *m_bed->net.context());
            QVERIFY(runStep(*made).state != AccountTaskState::Busy);
            QVERIFY(log.contains("Failed"));
            QVERIFY2(!log.contains("SECRET"), qPrintable(log.text()));
        }
        LogCapture everything(true);
        const std::unique_ptr<AuthStep> made = makeStep(step, &m_data, *m_bed->net.context());
        QVERIFY(runStep(*made).state != AccountTaskState::Busy);
        bool bodyLogged = false;
        for (const LogCapture::Entry& entry : everything.entries()) {
            if (!entry.message.contains("SECRET"))
                continue;
            QCOMPARE(entry.category, QString("launcher.auth.credentials"));
            bodyLogged = bodyLogged || entry.message.contains("Response from server:");
        }
        QVERIFY2(bodyLogged, qPrintable(everything.text()));
    }

    void xboxUserStepSendsTheTicketAndStoresTheToken()
    {
        m_data.userToken = Token();
        XboxUserStep step(&m_data, *m_bed->net.context());
        const Outcome outcome = runStep(step);
        QCOMPARE(outcome.state, AccountTaskState::Busy);
        QCOMPARE(outcome.reports, 1);
        QCOMPARE(m_data.userToken.token, QString(FakeSignInServices::userToken));
        QCOMPARE(m_data.userToken.extra.value("uhs").toString(), QString(FakeSignInServices::userHash));
        QCOMPARE(m_data.userToken.validity, ValidityLevel::Verified);
        QCOMPARE(m_data.userToken.issuedAt.date(), QDate(2026, 12, 17));
        const auto request = m_bed->net.server()->requests().last();
        QCOMPARE(request.header("x-xbl-contract-version"), QByteArray("1"));
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(body["Properties"].toObject()["RpsTicket"].toString(),
                 QString("d=") + FakeSignInServices::msaAccessToken);
        QCOMPARE(body["TokenType"].toString(), QString("JWT"));
    }

    void xboxUserStepFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<AccountTaskState>("state");
        QTest::addColumn<QString>("messageStart");
        QTest::addColumn<bool>("networkErrorRecorded");
        QTest::newRow("503") << 503 << QByteArray() << AccountTaskState::ServerUnreachable
                             << "Xbox user authentication failed: 127.0.0.1 is busy or having trouble; try again later."
                             << true;
        QTest::newRow("400") << 400 << QByteArray() << AccountTaskState::ErrorSoft
                             << "Xbox user authentication failed: 127.0.0.1 refused the request." << false;
        QTest::newRow("unreadable") << 200 << QByteArray("{\"Token\": 5}") << AccountTaskState::ErrorSoft
                                    << "Xbox user authentication response could not be understood." << false;
    }
    void xboxUserStepFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(AccountTaskState, state);
        QFETCH(QString, messageStart);
        QFETCH(bool, networkErrorRecorded);
        m_bed->net.server()->route("POST", FakeSignInServices::userAuthPath, Response::withStatus(status, body));
        const Token before = m_data.userToken;
        XboxUserStep step(&m_data, *m_bed->net.context());
        const Outcome outcome = runStep(step);
        QCOMPARE(outcome.state, state);
        QVERIFY2(outcome.message.startsWith(messageStart), qPrintable(outcome.message));
        QCOMPARE(m_data.lastNetworkError != 0, networkErrorRecorded);
        QCOMPARE(m_data.userToken.token, before.token);
    }

    void xstsStepChecksTheUserHash()
    {
        m_data.xrpMcToken = Token();
        XboxAuthorizationStep step(&m_data, *m_bed->net.context(), &m_data.xrpMcToken, "rp://game/", "Mojang");
        QCOMPARE(runStep(step).state, AccountTaskState::Busy);
        QCOMPARE(m_data.xrpMcToken.token, QString(FakeSignInServices::xstsToken));
        const QJsonObject body = QJsonDocument::fromJson(m_bed->net.server()->requests().last().body).object();
        QCOMPARE(body["RelyingParty"].toString(), QString("rp://game/"));
        QCOMPARE(body["Properties"].toObject()["UserTokens"].toArray().first().toString(),
                 QString(FakeSignInServices::userToken));

        m_bed->net.server()->route("POST", FakeSignInServices::xstsPath,
                                   Response::ok(FakeSignInServices::xTokenReply("other-xsts", "9999")));
        XboxAuthorizationStep again(&m_data, *m_bed->net.context(), &m_data.xrpMcToken, "rp://game/", "Mojang");
        const Outcome outcome = runStep(again);
        QCOMPARE(outcome.state, AccountTaskState::ErrorSoft);
        QCOMPARE(outcome.message,
                 QString("Server has changed Mojang authorization user hash in the reply. Something is wrong."));
        QCOMPARE(m_data.xrpMcToken.token, QString(FakeSignInServices::xstsToken));
    }

    void xstsErrors_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<AccountTaskState>("state");
        QTest::addColumn<QString>("messagePart");
        QTest::newRow("underage") << 401 << json({{"XErr", 2148916238.0}}) << AccountTaskState::ErrorSoft
                                  << "is underaged and is not linked to a family.\n\nPlease set up your account "
                                     "according to <a href=";
        QTest::newRow("fraction dropped")
            << 401 << json({{"XErr", 2148916227.5}}) << AccountTaskState::ErrorSoft << "was banned by Xbox";
        QTest::newRow("unknown code") << 401 << json({{"XErr", 42}}) << AccountTaskState::ErrorSoft
                                      << "XSTS authentication ended with unrecognized error(s):\n\n42";
        QTest::newRow("code as text") << 401 << json({{"XErr", "2148916238"}}) << AccountTaskState::ErrorSoft
                                      << "XErr element is missing from Mojang authorization error response.";
        QTest::newRow("body not json") << 401 << QByteArray("nope") << AccountTaskState::ErrorSoft
                                       << "Cannot parse Mojang authorization error response as JSON: 127.0.0.1 "
                                          "answered with something unreadable.";
        QTest::newRow("other refusal") << 403 << QByteArray() << AccountTaskState::ErrorSoft
                                       << "Unknown STS error for Mojang services: 127.0.0.1 refused the request.";
        QTest::newRow("server down") << 503 << QByteArray() << AccountTaskState::ServerUnreachable
                                     << "Failed to get authorization for Mojang services: 127.0.0.1 is busy or "
                                        "having trouble; try again later.";
    }
    void xstsErrors()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(AccountTaskState, state);
        QFETCH(QString, messagePart);
        m_bed->net.server()->route("POST", FakeSignInServices::xstsPath, Response::withStatus(status, body));
        XboxAuthorizationStep step(&m_data, *m_bed->net.context(), &m_data.xrpMcToken, "rp://game/", "Mojang");
        const Outcome outcome = runStep(step);
        QCOMPARE(outcome.state, state);
        QVERIFY2(outcome.message.contains(messagePart), qPrintable(outcome.message));
        QCOMPARE(m_data.xrpMcToken.token, QString(FakeSignInServices::xstsToken));
    }

    void gameLoginSendsTheXboxTokenAndStoresTheGameToken()
    {
        m_data.yggToken = Token();
        LauncherLoginStep step(&m_data, *m_bed->net.context());
        const Outcome outcome = runStep(step);
        QCOMPARE(outcome.state, AccountTaskState::Busy);
        QCOMPARE(outcome.message, QString("Got Minecraft access token"));
        QCOMPARE(m_data.yggToken.token, QString(FakeSignInServices::gameToken));
        QCOMPARE(m_data.yggToken.issuedAt.secsTo(m_data.yggToken.expiresAt), 86400);
        const QJsonObject body = QJsonDocument::fromJson(m_bed->net.server()->requests().last().body).object();
        QCOMPARE(body["xtoken"].toString(),
                 QString("XBL3.0 x=%1;%2").arg(FakeSignInServices::userHash, FakeSignInServices::xstsToken));
        QCOMPARE(body["platform"].toString(), QString("PC_LAUNCHER"));
    }

    void gameLoginFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<AccountTaskState>("state");
        QTest::addColumn<int>("networkError");
        QTest::newRow("503") << 503 << QByteArray() << AccountTaskState::ServerUnreachable
                             << int(QNetworkReply::ServiceUnavailableError);
        QTest::newRow("401") << 401 << QByteArray() << AccountTaskState::ErrorSoft << 0;
        QTest::newRow("expiry as text") << 200
                                        << json({{"expires_in", "86400"}, {"username", "a"}, {"access_token", "t"}})
                                        << AccountTaskState::ErrorSoft << 0;
        QTest::newRow("array") << 200 << QByteArray("[1]") << AccountTaskState::ErrorSoft << 0;
    }
    void gameLoginFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(AccountTaskState, state);
        QFETCH(int, networkError);
        m_bed->net.server()->route("POST", FakeSignInServices::gameLoginPath, Response::withStatus(status, body));
        LauncherLoginStep step(&m_data, *m_bed->net.context());
        QCOMPARE(runStep(step).state, state);
        QCOMPARE(m_data.lastNetworkError, networkError);
        QCOMPARE(m_data.yggToken.token, QString(FakeSignInServices::gameToken));
    }

    void profileStepOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<AccountTaskState>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("profileName");
        QTest::newRow("no profile") << 404 << QByteArray() << AccountTaskState::Busy
                                    << "Account has no Minecraft profile." << QString();
        QTest::newRow("unparsable") << 200 << QByteArray("{\"id\": 1}") << AccountTaskState::ErrorSoft
                                    << "Minecraft Java profile response could not be parsed" << QString();
        QTest::newRow("refused") << 403 << QByteArray() << AccountTaskState::ErrorSoft
                                 << "Minecraft Java profile acquisition failed: 127.0.0.1 refused the request."
                                 << "Stored";
    }
    void profileStepOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(AccountTaskState, state);
        QFETCH(QString, message);
        QFETCH(QString, profileName);
        m_data.profile.name = "Stored";
        m_bed->net.server()->route("GET", FakeSignInServices::profilePath, Response::withStatus(status, body));
        MinecraftProfileStep step(&m_data, *m_bed->net.context());
        const Outcome outcome = runStep(step);
        QCOMPARE(outcome.state, state);
        QVERIFY2(outcome.message.startsWith(message), qPrintable(outcome.message));
        QCOMPARE(m_data.profile.name, profileName);
    }

    void profileStepSendsTheGameToken()
    {
        MinecraftProfileStep step(&m_data, *m_bed->net.context());
        QCOMPARE(runStep(step).state, AccountTaskState::Busy);
        QCOMPARE(m_data.profile.name, QString(FakeSignInServices::profileName));
        QCOMPARE(m_bed->net.server()->requests().last().header("Authorization"),
                 QByteArray("Bearer ") + FakeSignInServices::gameToken);
    }

    void skinStepNeverFails()
    {
        m_data.profile.skin.url = m_bed->net.server()->url(FakeSignInServices::skinPath).toString();
        GetSkinStep step(&m_data, *m_bed->net.context());
        QCOMPARE(runStep(step).state, AccountTaskState::Busy);
        QCOMPARE(m_data.profile.skin.data, FakeSignInServices::skinBytes());

        m_data.profile.skin = Skin();
        GetSkinStep empty(&m_data, *m_bed->net.context());
        const Outcome outcome = runStep(empty);
        QCOMPARE(outcome.state, AccountTaskState::Busy);
        QCOMPARE(outcome.message, QString("Got skin"));
        QVERIFY(m_data.profile.skin.data.isEmpty());
    }
};

QUILL_TEST(SignInStepsTest)
#include "SignInStepsTest.moc"
