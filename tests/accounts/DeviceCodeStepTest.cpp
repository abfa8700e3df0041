#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <limits>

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
        MSADeviceCodeStep step(&m_data, *m_bed->net.context(), 5ms);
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
        MSADeviceCodeStep step(&m_data, *m_bed->net.context(), std::chrono::milliseconds(unitMs));
        QCOMPARE(run(step).value(0).value<AccountTaskState>(), AccountTaskState::Busy);
        QCOMPARE(step.interval(), 11);
        QCOMPARE(m_pollTimes.size(), 4);
        const QList<int> expectedGaps{6, 6, 11};
        for (int i = 0; i < expectedGaps.size(); ++i) {
            const qint64 gap = m_pollTimes[i + 1] - m_pollTimes[i];
            QVERIFY2(gap >= expectedGaps[i] * unitMs * 9 / 10, qPrintable(QString("gap %1: %2 ms").arg(i).arg(gap)));
        }
    }

    // Each poll waits at least the interval the service asked for (grown by every "slow_down") after the
    // previous request; a code that would run out before that is replaced by a new one.
    void pollsNeverComeSoonerThanTheServiceAsks_data()
    {
        QTest::addColumn<int>("seededInterval");
        QTest::addColumn<int>("expiresIn");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<int>("unitMs");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("deviceCodes");
        QTest::newRow("interval longer than half the lifetime")
            << 10 << 15 << QStringList{"authorization_pending", "ok"} << 20 << 10 << 2;
        QTest::newRow("slow down past a minute") << 58 << 900 << QStringList{"slow_down", "ok"} << 3 << 63 << 1;
        // Far more milliseconds than an int holds.
        QTest::newRow("lifetime of decades")
            << 1 << std::numeric_limits<int>::max() << QStringList{"authorization_pending", "ok"} << 20 << 1 << 1;
        QTest::newRow("expired code") << 1 << 900 << QStringList{"expired_token", "authorization_pending", "ok"} << 20
                                      << 1 << 2;
    }
    void pollsNeverComeSoonerThanTheServiceAsks()
    {
        QFETCH(int, seededInterval);
        QFETCH(int, expiresIn);
        QFETCH(QStringList, answers);
        QFETCH(int, unitMs);
        QFETCH(int, interval);
        QFETCH(int, deviceCodes);
        // Every request to the identity platform in order, with its time: "code" or the poll's answer.
        QList<QPair<QString, qint64>> requests;
        QElapsedTimer clock;
        clock.start();
        m_bed->net.server()->route("POST", FakeSignInServices::deviceCodePath, [&](const LoopbackHttpServer::Request&) {
            requests.append({"code", clock.elapsed()});
            return Response::ok(QJsonDocument(QJsonObject{{"device_code", "device-SECRET"},
                                                          {"user_code", "QUILL-42"},
                                                          {"verification_uri", "https://example.invalid/link"},
                                                          {"expires_in", expiresIn},
                                                          {"interval", seededInterval}})
                                    .toJson());
        });
        m_bed->net.server()->route("POST", FakeSignInServices::tokenPath, [&](const LoopbackHttpServer::Request&) {
            int polls = 0;
            for (const auto& request : std::as_const(requests))
                polls += request.first != "code";
            const QString answer = answers.at(qMin<int>(polls, int(answers.size()) - 1));
            requests.append({answer, clock.elapsed()});
            if (answer == "ok")
                return Response::ok(FakeSignInServices::msaTokenReply());
            return Response::withStatus(400, FakeSignInServices::oauthError(answer));
        });
        MSADeviceCodeStep step(&m_data, *m_bed->net.context(), std::chrono::milliseconds(unitMs));
        const auto result = run(step);
        QCOMPARE(result.value(0).value<AccountTaskState>(), AccountTaskState::Busy);
        QCOMPARE(step.interval(), interval);
        QCOMPARE(
            int(std::count_if(requests.cbegin(), requests.cend(), [](const auto& r) { return r.first == "code"; })),
            deviceCodes);
        int current = seededInterval;
        for (qsizetype i = 1; i < requests.size(); ++i) {
            if (requests[i - 1].first == "slow_down")
                current += 5;
            if (requests[i].first == "code")
                continue;
            const qint64 gap = requests[i].second - requests[i - 1].second;
            QVERIFY2(gap >= qint64(current) * unitMs,
                     qPrintable(QString("request %1 came %2 ms after the one before").arg(i).arg(gap)));
        }
    }

    void renewalIsBounded()
    {
        // Long enough units that a poll never outlives its code on the loopback.
        m_bed->fake.serveDeviceCode(1, 5);
        scriptPolls({pending()});
        MSADeviceCodeStep step(&m_data, *m_bed->net.context(), 50ms);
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
        MSADeviceCodeStep step(&m_data, *m_bed->net.context(), 5ms);
        const auto result = run(step);
        QCOMPARE(result.value(0).value<AccountTaskState>(), AccountTaskState::SessionExpired);
        QCOMPARE(result.value(1).toString(), message);
        QVERIFY(m_data.msaToken.token.isEmpty());
    }

    void abortReportsOnceAndStopsPolling()
    {
        scriptPolls({pending()});
        MSADeviceCodeStep step(&m_data, *m_bed->net.context(), 5ms);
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
