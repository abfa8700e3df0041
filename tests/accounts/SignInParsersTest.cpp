#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <limits>

#include "TestRegistry.h"
#include "accounts/AccountData.h"
#include "accounts/steps/Parsers.h"
#include "base/BuildConfig.h"
#include "util/Json.h"

namespace {
QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson();
}

// A session-server profile whose "textures" property carries the payload in Base64.
QByteArray sessionProfile(const QString& id, const QJsonObject& textures, const QString& encoded = {})
{
    const QString value =
        encoded.isNull() ? QString::fromLatin1(QJsonDocument(QJsonObject{{"textures", textures}}).toJson().toBase64())
                         : encoded;
    return json({{"id", id},
                 {"name", "Other"},
                 {"properties", QJsonArray{QJsonObject{{"name", "textures"}, {"value", value}}}}});
}

QJsonObject skin(const QString& id, const QString& state, const QString& url = "https://x/s.png")
{
    return {{"id", id}, {"state", state}, {"url", url}, {"variant", "SLIM"}};
}
}  // namespace

class SignInParsersTest : public QObject
{
    Q_OBJECT

private slots:
    void xTokenTakesTheFirstClaimWithAUserHash()
    {
        const QJsonArray claims{QJsonObject{{"gtg", "no-hash"}}, QJsonObject{{"uhs", "77"}, {"agg", "Adult"}}};
        const QByteArray reply = json({{"IssueInstant", "2026-12-17T10:00:00.1234567Z"},
                                       {"NotAfter", "2026-12-18T10:00:00Z"},
                                       {"Token", "t"},
                                       {"DisplayClaims", QJsonObject{{"xui", claims}}}});
        Token token;
        QVERIFY(Parsers::parseXTokenResponse(reply, token, "UToken"));
        QCOMPARE(token.extra, (QVariantMap{{"uhs", "77"}, {"agg", "Adult"}}));
        QCOMPARE(token.validity, ValidityLevel::Verified);
        QCOMPARE(token.expiresAt, QDateTime(QDate(2026, 12, 18), QTime(10, 0), Qt::UTC));
    }

    void xTokenRefusals_data()
    {
        QTest::addColumn<QByteArray>("reply");
        const QJsonObject good{{"IssueInstant", "2026-12-17T10:00:00Z"},
                               {"NotAfter", "2026-12-18T10:00:00Z"},
                               {"Token", "t"},
                               {"DisplayClaims", QJsonObject{{"xui", QJsonArray{QJsonObject{{"uhs", "1"}}}}}}};
        auto with = [&](const QString& key, const QJsonValue& value) {
            QJsonObject copy = good;
            copy[key] = value;
            return json(copy);
        };
        QTest::newRow("hash as number") << with("DisplayClaims",
                                                QJsonObject{{"xui", QJsonArray{QJsonObject{{"uhs", 1}}}}});
        QTest::newRow("no hash") << with("DisplayClaims", QJsonObject{{"xui", QJsonArray{QJsonObject{{"x", "1"}}}}});
        QTest::newRow("no claims") << with("DisplayClaims", QJsonObject{});
        QTest::newRow("bad date") << with("NotAfter", "tomorrow");
        QTest::newRow("token not text") << with("Token", 5);
        QTest::newRow("not json") << QByteArray("<html>");
    }
    void xTokenRefusals()
    {
        QFETCH(QByteArray, reply);
        Token token;
        QVERIFY(!Parsers::parseXTokenResponse(reply, token, "UToken"));
        QCOMPARE(token.validity, ValidityLevel::Invalid);
    }

    void numbersDropTheFractionAndRefuseOtherTypes()
    {
        qint64 whole = 7;
        QVERIFY(Parsers::getNumber(QJsonValue(2148916227.5), whole));
        QCOMPARE(whole, Q_INT64_C(2148916227));
        QVERIFY(!Parsers::getNumber(QJsonValue("12"), whole));
        QCOMPARE(whole, Q_INT64_C(2148916227));
    }

    // Numbers from the accounts file and from the services become 64-bit integers only within range.
    void numbersBeyondSixtyFourBitsAreRefused_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<double>("number");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("value");
        const qint64 lowest = std::numeric_limits<qint64>::min();
        QTest::newRow("token time") << "token time" << 1700000000.9 << true << qint64(1700000000);
        QTest::newRow("token time 1e30") << "token time" << 1e30 << false << qint64(0);
        QTest::newRow("token time -1e30") << "token time" << -1e30 << false << qint64(0);
        QTest::newRow("token time past the last millisecond") << "token time" << 1e16 << false << qint64(0);
        QTest::newRow("lifetime") << "lifetime" << 86400.7 << true << qint64(86400);
        QTest::newRow("lifetime 1e30") << "lifetime" << 1e30 << false << qint64(0);
        QTest::newRow("lifetime past the last millisecond") << "lifetime" << 1e16 << false << qint64(0);
        QTest::newRow("number") << "number" << 2148916227.5 << true << qint64(2148916227);
        QTest::newRow("number 1e30") << "number" << 1e30 << false << qint64(0);
        QTest::newRow("number 2^63") << "number" << 9223372036854775808.0 << false << qint64(0);
        QTest::newRow("number -2^63") << "number" << -9223372036854775808.0 << true << lowest;
    }
    void numbersBeyondSixtyFourBitsAreRefused()
    {
        QFETCH(QString, where);
        QFETCH(double, number);
        QFETCH(bool, accepted);
        QFETCH(qint64, value);
        if (where == "token time") {
            AccountData data;
            QVERIFY(data.resumeStateFromV3(
                QJsonObject{{"type", "MSA"}, {"msa", QJsonObject{{"token", "t"}, {"iat", number}}}}));
            QCOMPARE(data.msaToken.issuedAt.isValid(), accepted);
            if (accepted)
                QCOMPARE(data.msaToken.issuedAt.toSecsSinceEpoch(), value);
        } else if (where == "lifetime") {
            Token token;
            const QDateTime before = QDateTime::currentDateTimeUtc();
            QCOMPARE(Parsers::parseMojangResponse(
                         json({{"expires_in", number}, {"username", "u"}, {"access_token", "a"}}), token),
                     accepted);
            if (accepted)
                QCOMPARE(token.issuedAt.secsTo(token.expiresAt), value);
            QVERIFY(accepted || !token.expiresAt.isValid());
            QVERIFY(!token.issuedAt.isValid() || token.issuedAt >= before.addSecs(-1));
        } else {
            qint64 read = 7;
            QCOMPARE(Parsers::getNumber(QJsonValue(number), read), accepted);
            QCOMPARE(read, accepted ? value : qint64(7));
        }
    }

    void gameLoginReply()
    {
        Token token;
        QVERIFY(Parsers::parseMojangResponse(json({{"expires_in", 86400.7}, {"username", "u"}, {"access_token", "a"}}),
                                             token));
        QCOMPARE(token.issuedAt.secsTo(token.expiresAt), 86400);
        QCOMPARE(token.validity, ValidityLevel::Verified);

        Token partial;
        QVERIFY(!Parsers::parseMojangResponse(json({{"expires_in", 10}, {"access_token", "a"}}), partial));
        QVERIFY(partial.expiresAt.isValid());
        QVERIFY(partial.token.isEmpty());
    }

    void profileSkinsAndCapes()
    {
        MinecraftProfile profile;
        profile.capes["old"] = Cape{"old", "https://x/old.png", "Old", {}};
        const QString plainTexture = "http://" + BuildConfig.textureHost + "/texture/abc";
        const QJsonArray skins{skin("a", "INACTIVE"), skin("b", "active"), skin("c", "ACTIVE", plainTexture),
                               skin("d", "ACTIVE")};
        const QJsonArray capes{QJsonObject{{"id", "worn"}, {"state", "ACTIVE"}, {"url", "https://x/c.png"}},
                               QJsonObject{{"id", "kept"}, {"state", "INACTIVE"}, {"url", "u"}, {"alias", "K"}}};
        QVERIFY(Parsers::parseMinecraftProfile(
            json({{"id", "pid"}, {"name", "Quill"}, {"skins", skins}, {"capes", capes}}), profile));
        QCOMPARE(profile.skin.id, QString("c"));
        QCOMPARE(profile.skin.url, "https://" + BuildConfig.textureHost + "/texture/abc");
        QCOMPARE(profile.currentCape, QString("worn"));
        QCOMPARE(profile.capes.keys(), (QStringList{"kept", "old"}));
        QCOMPARE(profile.validity, ValidityLevel::Verified);
    }

    void profileWithoutActiveSkinKeepsTheStoredOne()
    {
        MinecraftProfile profile;
        profile.skin.url = "https://x/stored.png";
        QVERIFY(Parsers::parseMinecraftProfile(
            json({{"id", "pid"}, {"name", "Quill"}, {"skins", QJsonArray{skin("b", "active")}}}), profile));
        QCOMPARE(profile.skin.url, QString("https://x/stored.png"));
    }

    void defaultModelFollowsTheUuid_data()
    {
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<bool>("steve");
        QTest::newRow("classic") << "36532b5ec4423dbba24cc7e55d0f979a" << true;
        QTest::newRow("slim") << "3d5cec06bd1531fa982f5dac8c06f1c7" << false;
        QTest::newRow("slim with dashes") << "3d5cec06-bd15-31fa-982f-5dac8c06f1c7" << false;
        QTest::newRow("too short") << "3d5cec06bd1531fa" << true;
    }
    void defaultModelFollowsTheUuid()
    {
        QFETCH(QString, uuid);
        QFETCH(bool, steve);
        QCOMPARE(Parsers::isDefaultModelSteve(uuid), steve);
    }

    void sessionProfileTextures()
    {
        const QString http = "http://" + BuildConfig.textureHost;
        MinecraftProfile profile;
        profile.capes["old"] = Cape{"old", "u", "a", {}};
        QVERIFY(Parsers::parseMinecraftProfileMojang(
            sessionProfile(
                "3d5cec06bd1531fa982f5dac8c06f1c7",
                {{"SKIN", QJsonObject{{"url", http + "/texture/s"}, {"metadata", QJsonObject{{"model", "slim"}}}}},
                 {"CAPE", QJsonObject{{"url", http + "/texture/c"}}}}),
            profile));
        QCOMPARE(profile.name, "Other");
        QCOMPARE(profile.skin.url, "https://" + BuildConfig.textureHost + "/texture/s");
        QCOMPARE(profile.skin.variant, "slim");
        QCOMPARE(profile.skin.id, "00000000-0000-0000-0000-000000000000");
        QCOMPARE(profile.capes.keys(), QStringList{"cape"});
        QCOMPARE(profile.capes["cape"].alias, "cape");
        QVERIFY(profile.capes["cape"].id.isEmpty());
        QCOMPARE(profile.currentCape, "cape");
        QCOMPARE(profile.validity, ValidityLevel::Verified);

        // Without a skin of their own the player wears the default of their model; capes stay as they were.
        MinecraftProfile bare;
        bare.currentCape = "kept";
        QVERIFY(Parsers::parseMinecraftProfileMojang(sessionProfile("3d5cec06bd1531fa982f5dac8c06f1c7", {}), bare));
        QCOMPARE(bare.skin.variant, "SLIM");
        QVERIFY(bare.skin.url.endsWith("/texture/83cee5ca6afcdb171285aa00e8049c297b2dbeba0efb8ff970a5677a1b644032"));
        QCOMPARE(bare.currentCape, "kept");
        QVERIFY(Parsers::parseMinecraftProfileMojang(sessionProfile("36532b5ec4423dbba24cc7e55d0f979a", {}), bare));
        QCOMPARE(bare.skin.variant, "CLASSIC");
    }

    void sessionProfileRefusals_data()
    {
        QTest::addColumn<QByteArray>("reply");
        const QString id = "36532b5ec4423dbba24cc7e55d0f979a";
        QTest::newRow("not base64") << sessionProfile(id, {}, "!!not base64!!");
        QTest::newRow("skin url not text") << sessionProfile(id, {{"SKIN", QJsonObject{{"url", 5}}}});
        QTest::newRow("cape url not text") << sessionProfile(id, {{"CAPE", QJsonObject{}}});
        QTest::newRow("no id") << json({{"name", "x"}});
        QTest::newRow("not json") << QByteArray("<html>");
    }
    void sessionProfileRefusals()
    {
        QFETCH(QByteArray, reply);
        MinecraftProfile profile;
        QVERIFY(!Parsers::parseMinecraftProfileMojang(reply, profile));
        QCOMPARE(profile.validity, ValidityLevel::Invalid);
    }

    void sessionProfileThatIsNoObjectThrows()
    {
        MinecraftProfile profile;
        QVERIFY_THROWS_EXCEPTION(Json::JsonException, Parsers::parseMinecraftProfileMojang("[1, 2]", profile));
    }
};

QUILL_TEST(SignInParsersTest)
#include "SignInParsersTest.moc"
