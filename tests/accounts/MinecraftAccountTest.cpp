#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "LogCapture.h"
#include "TestRegistry.h"
#include "accounts/MinecraftAccount.h"

namespace {
const QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Face pixels red except its top-left pixel, hat pixels transparent except a blue one at hat (1, 0).
QImage skinImage(int height)
{
    QImage skin(64, height, QImage::Format_ARGB32);
    skin.fill(Qt::transparent);
    for (int y = 8; y < 16; y++)
        for (int x = 8; x < 16; x++)
            skin.setPixelColor(x, y, Qt::red);
    skin.setPixelColor(8, 8, Qt::green);
    skin.setPixelColor(41, 8, Qt::blue);
    return skin;
}
}  // namespace

class MinecraftAccountTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void offlineIdentityIsNameBased_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("uuid");
        QTest::newRow("Alex") << "Alex"
                              << "36532b5e-c442-3dbb-a24c-c7e55d0f979a";
        QTest::newRow("alex differs by case") << "alex" << QString();
    }
    void offlineIdentityIsNameBased()
    {
        QFETCH(QString, name);
        QFETCH(QString, uuid);
        const QUuid id = MinecraftAccount::uuidFromUsername(name);
        QCOMPARE(MinecraftAccount::uuidFromUsername(name), id);
        QCOMPARE(id.version(), QUuid::Md5);
        QCOMPARE(id.variant(), QUuid::DCE);
        if (!uuid.isEmpty())
            QCOMPARE(id.toString(QUuid::WithoutBraces), uuid);
        else
            QVERIFY(id != MinecraftAccount::uuidFromUsername("Alex"));
    }

    void offlineAccountLaunchesUnderItsName()
    {
        auto account = MinecraftAccount::createOffline("Alex");
        auto other = MinecraftAccount::createOffline("Alex");
        const AccountData* data = account->accountData();
        QCOMPARE(data->profileId(), "36532b5ec4423dbba24cc7e55d0f979a");
        QCOMPARE(data->profileName(), "Alex");
        QCOMPARE(data->accessToken(), "0");
        QVERIFY(data->yggToken.issuedAt.isValid());
        QVERIFY(!data->yggToken.expiresAt.isValid());
        QCOMPARE(data->yggToken.extra.value("userName").toString(), "Alex");
        const QString clientToken = data->yggToken.extra.value("clientToken").toString();
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(clientToken).hasMatch());
        QVERIFY(clientToken != other->accountData()->yggToken.extra.value("clientToken").toString());
        QVERIFY(account->internalId() != other->internalId());

        AuthFlow::Ptr flow = account->login(false);
        QStringList statuses;
        connect(flow.get(), &Task::status, this, [&](const QString& s) { statuses.append(s); });
        flow->start();
        QVERIFY(flow->wasSuccessful());
        QCOMPARE(flow->getStatusText(), "Authentication task succeeded.");
        QCOMPARE(flow->getDetailsText(), "Finished all authentication steps");
        QCOMPARE(account->accountState(), AccountState::Ready);
        QVERIFY(!account->isActive());

        auto session = std::make_shared<AuthSession>();
        account->fillSession(session);
        QCOMPARE(session->session, "token:0:36532b5ec4423dbba24cc7e55d0f979a");
        QCOMPARE(session->access_token, "0");
        QCOMPARE(session->player_name, "Alex");
        QCOMPARE(session->uuid, "36532b5ec4423dbba24cc7e55d0f979a");
        QCOMPARE(session->user_type, "offline");
    }

    void sessionOfMicrosoftAccounts_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("profileId");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("playerName");
        QTest::newRow("no token, no profile") << QString() << QString() << "-"
                                              << "No Minecraft profile";
        QTest::newRow("token, no profile id") << "tok" << QString() << "token:tok:"
                                              << "No Minecraft profile";
        QTest::newRow("token and profile") << "tok"
                                           << "abc"
                                           << "token:tok:abc"
                                           << "Steve";
    }
    void sessionOfMicrosoftAccounts()
    {
        QFETCH(QString, token);
        QFETCH(QString, profileId);
        QFETCH(QString, session);
        QFETCH(QString, playerName);
        auto account = MinecraftAccount::createBlankMSA();
        account->accountData()->yggToken.token = token;
        account->accountData()->profile.id = profileId;
        if (!profileId.isEmpty())
            account->accountData()->profile.name = "Steve";
        auto filled = std::make_shared<AuthSession>();
        filled->launch_mode = LaunchMode::Offline;
        account->fillSession(filled);
        QCOMPARE(filled->session, session);
        QCOMPARE(filled->access_token, token);
        QCOMPARE(filled->player_name, playerName);
        QCOMPARE(filled->user_type, "msa");
        QCOMPARE(filled->launch_mode, LaunchMode::Offline);
        QCOMPARE(filled->uuid, profileId.isEmpty()
                                   ? MinecraftAccount::uuidFromUsername(playerName).toString(QUuid::Id128)
                                   : profileId);

        QVERIFY(filled->MakeOffline("Bob"));
        QCOMPARE(filled->session, "-");
        QCOMPARE(filled->access_token, "0");
        QCOMPARE(filled->player_name, "Bob");
        QCOMPARE(filled->user_type, "msa");
        QCOMPARE(filled->serializeUserProperties(), "{}");
    }

    void refreshIsDueByValidityAndExpiry_data()
    {
        QTest::addColumn<int>("validity");
        QTest::addColumn<QDateTime>("issuedAt");
        QTest::addColumn<QDateTime>("expiresAt");
        QTest::addColumn<bool>("inUse");
        QTest::addColumn<bool>("due");
        const QDateTime none;
        const int verified = int(ValidityLevel::Verified);
        QTest::newRow("expires in 11 h") << verified << none << now.addSecs(11 * 3600) << false << true;
        QTest::newRow("expires in 13 h") << verified << none << now.addSecs(13 * 3600) << false << false;
        QTest::newRow("expired") << verified << none << now.addSecs(-60) << false << true;
        QTest::newRow("no expiry, issued 11 h ago") << verified << now.addSecs(-11 * 3600) << none << false << false;
        QTest::newRow("no expiry, issued 13 h ago") << verified << now.addSecs(-13 * 3600) << none << false << true;
        QTest::newRow("no times at all") << verified << none << none << false << true;
        QTest::newRow("in use") << verified << none << now.addSecs(60) << true << false;
        QTest::newRow("unverified") << int(ValidityLevel::Unverified) << none << none << false << true;
        QTest::newRow("unverified in use") << int(ValidityLevel::Unverified) << none << none << true << false;
        QTest::newRow("invalid") << int(ValidityLevel::Invalid) << none << none << false << false;
    }
    void refreshIsDueByValidityAndExpiry()
    {
        QFETCH(int, validity);
        QFETCH(QDateTime, issuedAt);
        QFETCH(QDateTime, expiresAt);
        QFETCH(bool, inUse);
        QFETCH(bool, due);
        auto account = MinecraftAccount::createBlankMSA();
        account->accountData()->validity = ValidityLevel(validity);
        account->accountData()->yggToken.issuedAt = issuedAt;
        account->accountData()->yggToken.expiresAt = expiresAt;
        std::optional<UseLock> lock;
        if (inUse)
            lock.emplace(account);
        QCOMPARE(account->shouldRefresh(now), due);
    }

    void useCountLogsOnlyFirstAndLastUse()
    {
        auto account = MinecraftAccount::createOffline("Alex");
        QSignalSpy changed(account.get(), &MinecraftAccount::changed);
        LogCapture log;
        std::optional<UseLock> first(std::in_place, account);
        std::optional<UseLock> second(std::in_place, account);
        QCOMPARE(log.lines(), QStringList{"Profile \"36532b5ec4423dbba24cc7e55d0f979a\" is now in use."});
        QCOMPARE(changed.count(), 1);
        first.reset();
        QCOMPARE(log.lines().size(), 1);
        second.reset();
        QCOMPARE(log.lines().last(), "Profile \"36532b5ec4423dbba24cc7e55d0f979a\" is no longer in use.");
        QCOMPARE(changed.count(), 2);
    }

    void displayNameWarnsAboutTroubledAccounts_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("name");
        QTest::newRow("ready") << int(AccountState::Ready) << "Alex";
        QTest::newRow("offline") << int(AccountState::Offline) << "Alex";
        QTest::newRow("expired") << int(AccountState::Expired) << QString::fromUtf8("\u26A0 Alex");
        QTest::newRow("gone") << int(AccountState::Gone) << QString::fromUtf8("\u26A0 Alex");
    }
    void displayNameWarnsAboutTroubledAccounts()
    {
        QFETCH(int, state);
        QFETCH(QString, name);
        auto account = MinecraftAccount::createOffline("Alex");
        account->accountData()->accountState = AccountState(state);
        QCOMPARE(account->displayName(), name);
    }

    void refreshSharesTheRunningFlow()
    {
        auto account = MinecraftAccount::createBlankMSA();
        QSignalSpy activity(account.get(), &MinecraftAccount::activityChanged);
        AuthFlow::Ptr first = account->refresh();
        QCOMPARE(account->refresh(), first);
        QCOMPARE(activity.count(), 1);
        QCOMPARE(activity.first().first().toBool(), true);
    }

    void failedFlowsClassifiedByTheirState_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("tokensCleared");
        QTest::addColumn<int>("validity");
        QTest::addColumn<int>("changedSignals");
        QTest::newRow("expired") << int(AccountTaskState::SessionExpired) << true << int(ValidityLevel::Invalid) << 1;
        QTest::newRow("gone") << int(AccountTaskState::AccountGone) << false << int(ValidityLevel::Invalid) << 1;
        QTest::newRow("unreachable") << int(AccountTaskState::ServerUnreachable) << false
                                     << int(ValidityLevel::Verified) << 0;
        QTest::newRow("soft error") << int(AccountTaskState::ErrorSoft) << false << int(ValidityLevel::Verified) << 0;
    }
    void failedFlowsClassifiedByTheirState()
    {
        QFETCH(int, state);
        QFETCH(bool, tokensCleared);
        QFETCH(int, validity);
        QFETCH(int, changedSignals);
        auto account = MinecraftAccount::createBlankMSA();
        AccountData* data = account->accountData();
        data->msaToken.token = "msa";
        data->msaToken.refreshToken = "refresh";
        data->validity = ValidityLevel::Verified;
        QSignalSpy changed(account.get(), &MinecraftAccount::changed);
        QSignalSpy activity(account.get(), &MinecraftAccount::activityChanged);
        AuthFlow::Ptr flow = account->refresh();
        // Report before the placeholder step can.
        connect(flow.get(), &Task::started, this, [&] { flow->changeState(AccountTaskState(state), "reason"); });
        flow->start();
        QCOMPARE(data->msaToken.refreshToken.isEmpty(), tokensCleared);
        QCOMPARE(int(data->validity), validity);
        QCOMPARE(changed.count(), changedSignals);
        QCOMPARE(activity.count(), 2);
        QVERIFY(!account->isActive());
    }

    void abortWhileBusyLeavesTheAccountUnchecked()
    {
        auto account = MinecraftAccount::createBlankMSA();
        account->accountData()->msaToken.refreshToken = "refresh";
        account->accountData()->validity = ValidityLevel::Unverified;
        QSignalSpy changed(account.get(), &MinecraftAccount::changed);
        AuthFlow::Ptr flow = account->refresh();
        // Abort while a step would be running, before the placeholder step can report.
        connect(flow.get(), &Task::started, this, [&] {
            flow->changeState(AccountTaskState::Busy);
            flow->abort();
        });
        flow->start();
        QVERIFY(!flow->isRunning());
        QCOMPARE(account->accountState(), AccountState::Unchecked);
        QCOMPARE(account->accountData()->msaToken.refreshToken, "refresh");
        QCOMPARE(account->accountData()->validity, ValidityLevel::Unverified);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!account->isActive());
    }

    void faceIsTheSkinsFaceWithItsHat_data()
    {
        QTest::addColumn<int>("skinHeight");
        QTest::newRow("64x64 skin") << 64;
        QTest::newRow("64x32 skin") << 32;
    }
    void faceIsTheSkinsFaceWithItsHat()
    {
        QFETCH(int, skinHeight);
        auto account = MinecraftAccount::createBlankMSA();
        account->accountData()->profile.skin.data = png(skinImage(skinHeight));
        const QImage face = account->getFace(64, 64).toImage();
        QCOMPARE(face.size(), QSize(64, 64));
        // Every 8x8 block is one skin pixel: the face's corner, the hat over the face, plain face.
        for (int y = 0; y < 8; y++) {
            for (int x = 0; x < 8; x++) {
                QCOMPARE(face.pixelColor(x, y), QColor(Qt::green));
                QCOMPARE(face.pixelColor(8 + x, y), QColor(Qt::blue));
                QCOMPARE(face.pixelColor(16 + x, 8 + y), QColor(Qt::red));
            }
        }
        QVERIFY(MinecraftAccount::createBlankMSA()->getFace(24, 24).isNull());
    }
};

QUILL_GUI_TEST(MinecraftAccountTest)
#include "MinecraftAccountTest.moc"
