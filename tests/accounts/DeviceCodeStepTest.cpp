#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "FakeSignInServices.h"
#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "accounts/AccountData.h"
#include "accounts/steps/MSADeviceCodeStep.h"

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(LoopbackHttpServer::Response)

namespace {
using Response = LoopbackHttpServer::Response;

Response pending()
{
    return Response::withStatus(400, FakeSignInServices::oauthError("authorization_pending"));
}

Response slowDown()
{
    return Response::withStatus(400, FakeSignInServices::oauthError("slow_down"));
}
}  // namespace

class DeviceCodeStepTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignInTestBed> m_bed;
    AccountData m_data;
    QList<qint64> m_pollTimes;
    QElapsedTimer m_clock;

    // Answers the polls in order (repeating the last) and notes when each arrived.
    void scriptPolls(const QList<Response>& answers)
    {
        m_clock.start();
        m_bed->net.server()->route("POST", FakeSignInServices::tokenPath,
                                   [this, answers](const LoopbackHttpServer::Request&) {
                                       m_pollTimes.append(m_clock.elapsed());
                                       return answers.at(qMin(m_pollTimes.size(), answers.size()) - 1);
                                   });
    }

    // Waits (bounded) for the step's one report.
    QList<QVariant> run(MSADeviceCodeStep& step, int timeoutMs = 10000)
    {
        QSignalSpy spy(&step, &AuthStep::finished);
        step.perform();
        if (spy.isEmpty() && !spy.wait(timeoutMs))
            return {};
        QTest::qWait(30);
        if (spy.size() != 1)
            return {};
        return spy.first();
    }

private slots:
    void init()
    {
        m_bed = std::make_unique<SignInTestBed>();
        QVERIFY(m_bed->started);
        m_data = AccountData();
        m_pollTimes.clear();
    }
    void cleanup() { m_bed.reset(); }

    void successStoresTheWholeTokenReply()
    {
        MSADeviceCodeStep step(&m_data, 5ms);
        QSignalSpy codes(&step, &MSADeviceCodeStep::authorizeWithBrowser);
        const auto result = run(step);
        QCOMPARE(result.value(0).value<AccountTaskState>(), AccountTaskState::Busy);
        QCOMPARE(result.value(1).toString(), QString("Got MSA token"));
        QCOMPARE(codes.size(), 1);
        QCOMPARE(codes.first().at(1).toString(), QString("QUILL-42"));
        QCOMPARE(m_data.msaClientId, QString(FakeSignInServices::clientId));
        QCOMPARE(m_data.msaToken.token, QString(FakeSignInServices::msaAccessToken));
        QCOMPARE(m_data.msaToken.refreshToken, QString(FakeSignInServices::msaRefreshToken));
        QCOMPARE(m_data.msaToken.extra.value("refresh_token").toString(), QString(FakeSignInServices::msaRefreshToken));
        const auto first = m_bed->net.server()->requests().first();
        QCOMPARE(first.path, QString(FakeSignInServices::deviceCodePath));
        QVERIFY(first.body.contains("scope=XboxLive.SignIn%20XboxLive.offline_access"));
        const auto poll = m_bed->net.server()->requests().last();
        QVERIFY(poll.body.contains("grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code"));
        QVERIFY(poll.body.contains("device_code=device-SECRET"));
    }

    // Seeded with interval 1: "slow_down" adds 5 each, "authorization_pending" keeps it, as measured at the fake.
    void intervalFollowsTheServiceHints()
    {
        constexpr int unitMs = 20;
        scriptPolls({slowDown(), pending(), slowDown(), Response::ok(FakeSignInServices::msaTokenReply())});
        MSADeviceCodeStep step(&m_data, std::chrono::milliseconds(unitMs));
        QCOMPARE(run(step).value(0).value<AccountTaskState>(), AccountTaskState::Busy);
        QCOMPARE(step.interval(), 11);
        QCOMPARE(m_pollTimes.size(), 4);
        const QList<int> expectedGaps{6, 6, 11};
        for (int i = 0; i < expectedGaps.size(); ++i) {
            const qint64 gap = m_pollTimes[i + 1] - m_pollTimes[i];
            QVERIFY2(gap >= expectedGaps[i] * unitMs * 9 / 10, qPrintable(QString("gap %1: %2 ms").arg(i).arg(gap)));
        }
    }

    void intervalIsCapped_data()
    {
        QTest::addColumn<int>("seededInterval");
        QTest::addColumn<int>("expiresIn");
        QTest::addColumn<int>("slowDowns");
        QTest::addColumn<int>("unitMs");
        QTest::addColumn<int>("interval");
        QTest::newRow("below half the lifetime") << 100 << 30 << 0 << 5 << 14;
        QTest::newRow("a minute") << 1 << 900 << 13 << 1 << MSADeviceCodeStep::maxIntervalSeconds;
    }
    void intervalIsCapped()
    {
        QFETCH(int, seededInterval);
        QFETCH(int, expiresIn);
        QFETCH(int, slowDowns);
        QFETCH(int, unitMs);
        QFETCH(int, interval);
        m_bed->fake.serveDeviceCode(seededInterval, expiresIn);
        QList<Response> answers(slowDowns, slowDown());
        answers.append(Response::ok(FakeSignInServices::msaTokenReply()));
        scriptPolls(answers);
        MSADeviceCodeStep step(&m_data, std::chrono::milliseconds(unitMs));
        QCOMPARE(run(step).value(0).value<AccountTaskState>(), AccountTaskState::Busy);
        QCOMPARE(step.interval(), interval);
        QCOMPARE(m_bed->net.server()->requestCount(FakeSignInServices::deviceCodePath), 1);
    }

    void renewalIsBounded()
    {
        // Long enough units that a poll never outlives its code on the loopback.
        m_bed->fake.serveDeviceCode(1, 5);
        scriptPolls({pending()});
        MSADeviceCodeStep step(&m_data, 50ms);
        QSignalSpy codes(&step, &MSADeviceCodeStep::authorizeWithBrowser);
        const auto result = run(step);
        QCOMPARE(result.value(0).value<AccountTaskState>(), AccountTaskState::SessionExpired);
        QCOMPARE(codes.size(), MSADeviceCodeStep::maxDeviceCodes);
        QCOMPARE(m_bed->net.server()->requestCount(FakeSignInServices::deviceCodePath),
                 MSADeviceCodeStep::maxDeviceCodes);
        QVERIFY(m_data.msaToken.token.isEmpty());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<Response>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused code") << FakeSignInServices::tokenPath
                                      << Response::withStatus(400, FakeSignInServices::oauthError(
                                                                       "authorization_declined", "User said no"))
                                      << "Device Access failed: User said no";
        QTest::newRow("no access token") << FakeSignInServices::tokenPath
                                         << Response::ok("{\"refresh_token\": \"r\", \"expires_in\": 10}")
                                         << "Device Access failed: the reply has no access token";
        QTest::newRow("device code error")
            << FakeSignInServices::deviceCodePath
            << Response::withStatus(200, FakeSignInServices::oauthError("invalid_client"))
            << "Device authorization failed: invalid_client";
        QTest::newRow("device code incomplete")
            << FakeSignInServices::deviceCodePath << Response::ok("{\"device_code\": \"d\"}")
            << "Device authorization failed: required fields missing";
    }
    void failures()
    {
        QFETCH(QString, route);
        QFETCH(Response, answer);
        QFETCH(QString, message);
        m_bed->net.server()->route("POST", route, answer);
        MSADeviceCodeStep step(&m_data, 5ms);
        const auto result = run(step);
        QCOMPARE(result.value(0).value<AccountTaskState>(), AccountTaskState::SessionExpired);
        QCOMPARE(result.value(1).toString(), message);
        QVERIFY(m_data.msaToken.token.isEmpty());
    }

    void abortReportsOnceAndStopsPolling()
    {
        scriptPolls({pending()});
        MSADeviceCodeStep step(&m_data, 5ms);
        QSignalSpy spy(&step, &AuthStep::finished);
        step.perform();
        QTRY_VERIFY_WITH_TIMEOUT(m_pollTimes.size() >= 2, 5000);
        step.abort();
        const auto pollsAtAbort = m_pollTimes.size();
        QTest::qWait(100);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().at(1).toString(), QString("Task aborted"));
        QVERIFY(m_pollTimes.size() <= pollsAtAbort + 1);
    }
};

QUILL_TEST(DeviceCodeStepTest)
#include "DeviceCodeStepTest.moc"
