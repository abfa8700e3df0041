#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include "FakeSignInServices.h"
#include "LogCapture.h"
#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "accounts/MinecraftAccount.h"

using namespace std::chrono_literals;

// The whole Microsoft sign-in of an account against the loopback services.
class SignInChainTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignInTestBed> m_bed;

    MinecraftAccount::Ptr deviceCodeAccount()
    {
        auto account = MinecraftAccount::createBlankMSA();
        account->setSignInNetwork(m_bed->net.context());
        account->setSignInSecondLength(5ms);
        return account;
    }

private slots:
    void init()
    {
        m_bed = std::make_unique<SignInTestBed>();
        QVERIFY(m_bed->started);
    }
    void cleanup() { m_bed.reset(); }

    void deviceCodeSignInMakesTheAccountReady()
    {
        LogCapture log;
        auto account = deviceCodeAccount();
        const QString internalId = account->internalId();
        QSignalSpy changed(account.get(), &MinecraftAccount::changed);
        auto flow = account->login(true);
        QSignalSpy codes(flow.get(), &AuthFlow::authorizeWithBrowserWithExtra);
        QVERIFY(runToEnd(flow.get()));
        QVERIFY2(flow->wasSuccessful(), qPrintable(flow->failReason()));
        QCOMPARE(account->accountState(), AccountState::Ready);
        QCOMPARE(codes.size(), 1);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(account->internalId(), internalId);
        QCOMPARE(account->profileName(), QString(FakeSignInServices::profileName));
        QCOMPARE(account->accountData()->accessToken(), QString(FakeSignInServices::gameToken));

        const QByteArray saved = QJsonDocument(account->saveToJson()).toJson();
        QVERIFY(saved.contains(FakeSignInServices::profileName));
        QVERIFY(saved.contains(FakeSignInServices::skinBytes().toBase64()));
        QVERIFY2(!log.contains("SECRET"), qPrintable(log.text()));
    }

    void serviceFaultsEndInTheirStates_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<AccountState>("state");
        QTest::addColumn<QString>("lastError");
        QTest::newRow("game login down") << QByteArray("POST") << FakeSignInServices::gameLoginPath << 503
                                         << AccountState::Offline << "Failed to get Minecraft access token: ";
        QTest::newRow("game login refused") << QByteArray("POST") << FakeSignInServices::gameLoginPath << 401
                                            << AccountState::Errored << "Failed to get Minecraft access token: ";
        QTest::newRow("no profile") << QByteArray("GET") << FakeSignInServices::profilePath << 404
                                    << AccountState::Ready << "";
    }
    void serviceFaultsEndInTheirStates()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(AccountState, state);
        QFETCH(QString, lastError);
        m_bed->net.server()->route(method, path, LoopbackHttpServer::Response::withStatus(status));
        auto account = deviceCodeAccount();
        auto flow = account->login(true);
        QStringList details;
        connect(flow.get(), &Task::details, this, [&details](QString text) { details.append(text); });
        QVERIFY(runToEnd(flow.get()));
        QCOMPARE(account->accountState(), state);
        if (lastError.isEmpty())
            QVERIFY(account->lastError().isEmpty());
        else
            QVERIFY2(account->lastError().startsWith(lastError), qPrintable(account->lastError()));
        if (status == 404) {
            QVERIFY(details.contains("Account has no Minecraft profile."));
            QVERIFY(account->accountData()->profile.name.isEmpty());
        }
    }
};

QUILL_TEST(SignInChainTest)
#include "SignInChainTest.moc"
