#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "LogCapture.h"
#include "TestRegistry.h"
#include "accounts/AccountData.h"

Q_DECLARE_METATYPE(Token)

namespace {
QJsonObject parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// A complete Microsoft entry; tests change single members of it.
QJsonObject msaEntry()
{
    QFile file(QUILL_TEST_DATA_DIR "/msa-entry.json");
    return file.open(QIODevice::ReadOnly) ? parse(file.readAll()) : QJsonObject();
}

QJsonObject withProfileMember(QJsonObject entry, const QString& key, const QJsonValue& value)
{
    QJsonObject profile = entry["profile"].toObject();
    if (value.isUndefined())
        profile.remove(key);
    else
        profile[key] = value;
    entry["profile"] = profile;
    return entry;
}

QJsonObject withSkinData(QJsonObject entry, const QJsonValue& data)
{
    QJsonObject skin = entry["profile"].toObject()["skin"].toObject();
    if (data.isUndefined())
        skin.remove("data");
    else
        skin["data"] = data;
    return withProfileMember(entry, "skin", skin);
}
}  // namespace

class AccountDataTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void entryTypeDecidesWhetherItLoads_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("warning");
        QTest::newRow("microsoft") << QByteArray(R"({"type": "MSA"})") << true << QString();
        QTest::newRow("offline") << QByteArray(R"({"type": "Offline"})") << true << QString();
        QTest::newRow("lower case type") << QByteArray(R"({"type": "msa"})") << false
                                         << "Failed to parse account data: type is not recognized.";
        QTest::newRow("unknown type") << QByteArray(R"({"type": "Legacy"})") << false
                                      << "Failed to parse account data: type is not recognized.";
        QTest::newRow("no type") << QByteArray(R"({})") << false << "Failed to parse account data: type is missing.";
        QTest::newRow("numeric type") << QByteArray(R"({"type": 1})") << false
                                      << "Failed to parse account data: type is missing.";
    }
    void entryTypeDecidesWhetherItLoads()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, accepted);
        QFETCH(QString, warning);
        LogCapture log;
        AccountData data;
        QCOMPARE(data.resumeStateFromV3(parse(json)), accepted);
        if (!warning.isEmpty())
            QVERIFY2(log.contains(warning), qPrintable(log.text()));
    }

    void completeEntryLoadsUnverified()
    {
        AccountData data;
        QVERIFY(data.resumeStateFromV3(msaEntry()));
        QCOMPARE(data.kind, AccountKind::Microsoft);
        QCOMPARE(data.msaClientId, "client-1");
        QCOMPARE(data.msaToken.refreshToken, "msa-refresh");
        QCOMPARE(data.msaToken.issuedAt.toSecsSinceEpoch(), 1700000000);
        QCOMPARE(data.userToken.extra.value("uhs").toString(), "hash-1");
        QCOMPARE(data.accessToken(), "game-token");
        QCOMPARE(data.yggToken.validity, ValidityLevel::Unverified);
        QCOMPARE(data.profile.validity, ValidityLevel::Unverified);
        QCOMPARE(data.validity, ValidityLevel::Unverified);
        QCOMPARE(data.profile.currentCape, "b");
        QCOMPARE(data.profile.skin.data, QByteArray::fromHex("000102"));
        QCOMPARE(data.profile.skin.url, "https://textures.minecraft.net/texture/abc");
        QCOMPARE(data.profile.capes.value("b").url, "https://textures.minecraft.net/texture/b");
    }

    void damagedProfileLeavesAnAccountWithoutProfile_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<bool>("profileKept");
        QTest::addColumn<QString>("warning");
        QTest::newRow("no profile") << [] {
            QJsonObject e = msaEntry();
            e.remove("profile");
            return e;
        }() << false << QString();
        QTest::newRow("name missing") << withProfileMember(msaEntry(), "name", QJsonValue::Undefined) << false
                                      << "mandatory profile attributes are missing or of unexpected type";
        QTest::newRow("skin missing") << withProfileMember(msaEntry(), "skin", QJsonValue::Undefined) << false
                                      << "skin is missing";
        QTest::newRow("capes missing") << withProfileMember(msaEntry(), "capes", QJsonValue::Undefined) << false
                                       << "capes is not an array!";
        QTest::newRow("capes empty") << withProfileMember(msaEntry(), "capes", QJsonArray()) << true << QString();
        QTest::newRow("cape not an object")
            << withProfileMember(msaEntry(), "capes", QJsonArray{1}) << false << "cape is not an object!";
        QTest::newRow("skin data null") << withSkinData(msaEntry(), QJsonValue::Null) << false
                                        << "skin data is something unexpected";
        QTest::newRow("skin data absent") << withSkinData(msaEntry(), QJsonValue::Undefined) << true << QString();
    }
    void damagedProfileLeavesAnAccountWithoutProfile()
    {
        QFETCH(QJsonObject, entry);
        QFETCH(bool, profileKept);
        QFETCH(QString, warning);
        LogCapture log;
        AccountData data;
        QVERIFY(data.resumeStateFromV3(entry));
        QCOMPARE(!data.profileId().isEmpty(), profileKept);
        QCOMPARE(data.validity, profileKept ? ValidityLevel::Unverified : ValidityLevel::Invalid);
        QCOMPARE(data.accessToken(), "game-token");
        if (!profileKept)
            QCOMPARE(data.profileName(), "No Minecraft profile");
        if (!warning.isEmpty())
            QVERIFY2(log.contains(warning), qPrintable(log.text()));
    }

    void savedEntryNormalisesWhatItRead()
    {
        AccountData data;
        QVERIFY(data.resumeStateFromV3(withProfileMember(msaEntry(), "cape", "missing")));
        const QJsonObject saved = data.saveState();
        QCOMPARE(saved["msa"].toObject()["iat"].toDouble(), 1700000000.0);
        const QJsonObject profile = saved["profile"].toObject();
        QVERIFY(!profile.contains("cape"));
        QCOMPARE(profile["skin"].toObject()["url"].toString(), "https://textures.minecraft.net/texture/abc");
        QCOMPARE(profile["skin"].toObject()["data"].toString(), "AAEC");
        const QJsonArray capes = profile["capes"].toArray();
        QCOMPARE(capes.size(), 2);
        QCOMPARE(capes[0].toObject()["id"].toString(), "a");
        QCOMPARE(capes[1].toObject()["id"].toString(), "b");
        QCOMPARE(capes[1].toObject()["url"].toString(), "https://textures.minecraft.net/texture/b");
        QVERIFY(!capes[1].toObject().contains("data"));
        QCOMPARE(capes[0].toObject()["data"].toString(), "AQ==");
    }

    void laterCapeOfTheSameIdWins()
    {
        AccountData data;
        QVERIFY(data.resumeStateFromV3(
            withProfileMember(msaEntry(), "capes",
                              QJsonArray{QJsonObject{{"id", "a"}, {"url", "u1"}, {"alias", "first"}},
                                         QJsonObject{{"id", "a"}, {"url", "u2"}, {"alias", "second"}}})));
        QCOMPARE(data.profile.capes.size(), 1);
        QCOMPARE(data.profile.capes.value("a").alias, "second");
    }

    void offlineEntryKeepsOnlyItsOwnKeys()
    {
        AccountData data;
        QVERIFY(data.resumeStateFromV3(parse(R"({"type": "Offline", "msa": {"token": "stray"},
            "ygg": {"token": "offline", "extra": {"userName": "Alex", "clientToken": "abc"}},
            "profile": {"id": "36532b5ec4423dbba24cc7e55d0f979a", "name": "Alex",
                        "skin": {"id": "", "url": "", "variant": ""}, "capes": []}})")));
        QCOMPARE(data.accessToken(), "0");
        QVERIFY(data.msaToken.token.isEmpty());
        const QJsonObject saved = data.saveState();
        QCOMPARE(saved.keys(), (QStringList{"profile", "type", "ygg"}));
        QCOMPARE(saved["ygg"].toObject()["token"].toString(), "0");
        QCOMPARE(saved["ygg"].toObject()["extra"].toObject()["clientToken"].toString(), "abc");
    }

    void tokensWorthNothingAreNotWritten_data()
    {
        QTest::addColumn<Token>("token");
        QTest::addColumn<bool>("written");
        Token timesOnly;
        timesOnly.issuedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        timesOnly.expiresAt = timesOnly.issuedAt.addSecs(60);
        QTest::newRow("times only") << timesOnly << false;
        Token notPersistent;
        notPersistent.token = "secret";
        notPersistent.persistent = false;
        QTest::newRow("not persistent") << notPersistent << false;
        Token onlyTokenExtras;
        onlyTokenExtras.extra = {{"Token", "copy"}, {"access_token", "copy"}};
        QTest::newRow("extra holding only token copies") << onlyTokenExtras << false;
        Token refreshOnly;
        refreshOnly.refreshToken = "r";
        QTest::newRow("refresh token only") << refreshOnly << true;
    }
    void tokensWorthNothingAreNotWritten()
    {
        QFETCH(Token, token);
        QFETCH(bool, written);
        AccountData data;
        data.msaToken = token;
        QCOMPARE(data.saveState().contains("msa"), written);
        QVERIFY(data.saveState().contains("msa-client-id"));
    }

    void replyCopiesLoseTheirTokenMembers()
    {
        AccountData data;
        data.userToken.token = "user-token";
        data.userToken.extra = {{"uhs", "hash"},
                                {"Token", "user-token"},
                                {"reply", QVariantMap{{"access_token", "a"}, {"id_token", "i"}, {"scope", "s"}}}};
        const QJsonObject extra = data.saveState()["utoken"].toObject()["extra"].toObject();
        QCOMPARE(extra["uhs"].toString(), "hash");
        QVERIFY(!extra.contains("Token"));
        QCOMPARE(extra["reply"].toObject().keys(), QStringList{"scope"});
    }

    // Sign-in replies kept in "extra" nest objects and arrays; a token member is dropped wherever it sits.
    void tokenMembersAreDroppedAtAnyDepth_data()
    {
        QTest::addColumn<QVariant>("reply");
        QTest::addColumn<QByteArray>("kept");
        QTest::newRow("in an object") << QVariant(QVariantMap{{"access_token", "deep-SECRET"}, {"scope", "s"}})
                                      << QByteArray(R"({"scope":"s"})");
        QTest::newRow("in an array of objects")
            << QVariant(QVariantList{QVariantMap{{"refresh_token", "deep-SECRET"}, {"kind", "a"}}, "plain"})
            << QByteArray(R"([{"kind":"a"},"plain"])");
        QTest::newRow("in an array in an array")
            << QVariant(QVariantList{QVariantList{QVariantMap{{"Token", "deep-SECRET"}}}, 5})
            << QByteArray(R"([[{}],5])");
        QTest::newRow("in an object in an array in an object")
            << QVariant(QVariantMap{{"claims", QVariantList{QVariantMap{{"id_token", "deep-SECRET"}, {"n", 1}}}}})
            << QByteArray(R"({"claims":[{"n":1}]})");
        QTest::newRow("as a JSON array") << QVariant::fromValue(
                                                QJsonArray{QJsonObject{{"access_token", "deep-SECRET"}, {"x", true}}})
                                         << QByteArray(R"([{"x":true}])");
    }
    void tokenMembersAreDroppedAtAnyDepth()
    {
        QFETCH(QVariant, reply);
        QFETCH(QByteArray, kept);
        AccountData data;
        data.msaToken.token = "msa";
        data.msaToken.extra = {{"reply", reply}, {"uhs", "hash"}};
        const QJsonObject extra = data.saveState()["msa"].toObject()["extra"].toObject();
        QVERIFY(!QJsonDocument(data.saveState()).toJson().contains("deep-SECRET"));
        QCOMPARE(extra["uhs"].toString(), "hash");
        const QJsonValue stored = extra["reply"];
        const QByteArray text = stored.isArray() ? QJsonDocument(stored.toArray()).toJson(QJsonDocument::Compact)
                                                 : QJsonDocument(stored.toObject()).toJson(QJsonDocument::Compact);
        QCOMPARE(text, kept);
    }

    void profileWithoutIdIsNotWritten()
    {
        AccountData data;
        data.profile.name = "Named";
        QVERIFY(!data.saveState().contains("profile"));
    }
};

QUILL_TEST(AccountDataTest)
#include "AccountDataTest.moc"
