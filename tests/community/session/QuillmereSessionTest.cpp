/*
 * Exercises a QuillmereSession against a fake site on the loopback interface, from device-code
 * sign-in and token polling to the sealed token file, profile answers, feed requests and
 * disconnecting. Tests that need a live session build a SessionRig, whose start() must succeed
 * before its session is used and whose signIn() brings that session to the signed-in state. They
 * script the site's replies by route, let the session run, then compare its status text, its
 * signals and the requests the site logged. The tables for addresses, origins and profile shapes
 * call plain functions and need no rig. Network and thread pool results are awaited with a time
 * limit, while the short fixed waits show that nothing further happens.
 */
#include <sys/stat.h>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "BuildConfigValues.h"
#include "FakeCommunitySite.h"
#include "SecretKeyRead.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "app/SecretStoreTokenVault.h"
#include "community/session/QuillmereOrigin.h"
#include "community/session/QuillmereSession.h"
#include "filesystem/FileIO.h"
#include "tasks/DurableWrites.h"
#include "util/MainThreadCheck.h"

using Response = LoopbackHttpServer::Response;

namespace {
// A session against the fake site with intervals a thousand times shorter and a clock moved by hand.
struct SessionRig
{
    // Declaration order matters: members are destroyed in reverse, so the session goes first,
    // while the network manager it points to and the clock and list its callbacks use still exist.
    FakeCommunitySite site;
    QTemporaryDir data;
    QNetworkAccessManager network;
    std::shared_ptr<TokenVault> vault;
    // Milliseconds. It stands still unless a test moves it, so a slow machine can't push a sign-in
    // past its expiry.
    qint64 clock = 0;
    // Delays as the session reports them before scaling: an entry of 5000 stands for a real wait
    // of about 5 ms.
    QList<int> pollDelays;
    std::unique_ptr<QuillmereSession> session;

    // Returns false when the site can't listen or the temporary folder couldn't be made. The vault
    // is created before the session because makeSession() falls back to it when it is given none.
    bool start()
    {
        if (!site.start() || !data.isValid())
            return false;
        vault = std::make_shared<SecretStoreTokenVault>(data.filePath("config/user.key"));
        session = makeSession();
        return secretKeyReadAhead(*vault);
    }

    // Builds another session over the same site and network manager; restored from the same
    // folder, it stands for a later run of the launcher. An empty pointer selects the rig's own
    // vault. The callbacks capture the rig, so the rig has to outlive the session returned.
    std::unique_ptr<QuillmereSession> makeSession(std::shared_ptr<TokenVault> withVault = {})
    {
        auto made = std::make_unique<QuillmereSession>(
            QuillmereSessionContext{&network, site.origin(), withVault ? withVault : vault}, nullptr);
        made->setTiming({0.001, [this] { return clock; }, [this](int delay) { pollDelays.append(delay); }});
        // Pins the language, since the tests compare the English status texts word for word.
        made->setFrench(false);
        return made;
    }

    // Lies directly in the folder that is handed to restore().
    QString tokenFile() const { return data.filePath(QuillmereSession::tokenFileName); }

    // Signs in through the fake site: device code, one token poll, then the profile.
    bool signIn()
    {
        site.routeJson("POST", "device", site.deviceReply());
        site.routeJson("POST", "token", {{"access_token", FakeCommunitySite::token}});
        site.routeJson("GET", "profile", FakeCommunitySite::profile());
        // Gives the session its data folder before the sign-in begins; the token file later
        // appears there.
        session->restore(data.path());
        session->start();
        // Both conditions are needed: a session can hold a token while it is still reading the
        // profile, and one that has failed is no longer busy but has no token. A failed sign-in
        // therefore uses up the 10 s and returns false.
        return QTest::qWaitFor([this] { return session->hasToken() && !session->isBusy(); }, 10000);
    }
};

// A body that isn't a JSON object gives an empty object, so a bad request fails the comparison in
// the test.
QJsonObject bodyOf(const LoopbackHttpServer::Request& request)
{
    return QJsonDocument::fromJson(request.body).object();
}
}  // namespace

// Qt Test runs the private slots one by one; a slot with a _data partner runs once for each row
// that partner adds. Tests that need a session build their own rig, so no state passes from one to
// the next.
class QuillmereSessionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void acceptedDeviceCodeOpensTheBrowserOnce()
    {
        SessionRig rig;
        QVERIFY(rig.start());
        rig.site.routeJson("POST", "device", rig.site.deviceReply());
        // The site keeps answering that the sign-in is pending, so the session stays busy and goes
        // on polling until the rig is destroyed.
        rig.site.routeJson("POST", "token", {{"error", "authorization_pending"}});
        QSignalSpy browser(rig.session.get(), &QuillmereSession::browserRequested);
        rig.session->start();
        // Checked without returning to the event loop: start() has to set the busy state and its
        // text itself, before any reply.
        QVERIFY(rig.session->isBusy());
        QCOMPARE(rig.session->statusText(), QString("Preparing Discord sign-in…"));
        QVERIFY(browser.wait(10000));
        QCOMPARE(browser.count(), 1);
        QCOMPARE(browser.at(0).at(0).toUrl(), QUrl(rig.site.confirmationAddress()));
        QCOMPARE(rig.session->statusText(), QString("Confirm in your browser · code 0A1B2C3D4E"));

        const auto device = rig.site.requestsTo("device");
        QCOMPARE(device.size(), 1);
        // The whole body is compared, so any field besides client_id would fail here.
        QCOMPARE(bodyOf(device.at(0)), (QJsonObject{{"client_id", QUILL_COMMUNITY_CLIENT_ID}}));
        QVERIFY(!device.at(0).hasHeader("Authorization"));
        QCOMPARE(device.at(0).header("Accept"), QByteArray("application/json"));

        // The poll carries the device code and, like the device request, no Authorization.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.site.requestsTo("token").isEmpty(), 10000);
        const auto poll = rig.site.requestsTo("token").first();
        QCOMPARE(bodyOf(poll).value("device_code").toString(), QString(FakeCommunitySite::deviceCode));
        QVERIFY(!poll.hasHeader("Authorization"));

        // A second start while busy sends nothing.
        rig.session->start();
        // Requests need the event loop to go out, so a second one would show up only after this
        // short spin.
        QTest::qWait(20);
        QCOMPARE(rig.site.requestsTo("device").size(), 1);
    }

    // The rows depart from an acceptable reply in one respect each, so a row that fails points at
    // the rule that broke.
    void refusedDeviceReplyOpensNothing_data()
    {
        QTest::addColumn<QString>("deviceCode");
        QTest::addColumn<QString>("userCode");
        QTest::addColumn<QString>("suffix");  // appended to the origin to make the confirmation address
        QTest::addColumn<int>("status");
        const QString device = FakeCommunitySite::deviceCode;
        const QString code = FakeCommunitySite::userCode;
        QTest::newRow("fragment") << device << code << "/launcher/connect?code=0A1B2C3D4E#x" << 200;
        QTest::newRow("trailing slash") << device << code << "/launcher/connect/?code=0A1B2C3D4E" << 200;
        QTest::newRow("other code") << device << code << "/launcher/connect?code=0A1B2C3D4F" << 200;
        // Address and user code agree with each other here, so the refusal rests on the lower-case
        // letters alone. In the row before, they differ in the last character.
        QTest::newRow("lower-case user code") << device << "0a1b2c3d4e"
                                              << "/launcher/connect?code=0a1b2c3d4e" << 200;
        // The user code and the address are the good ones; the device code is cut to its first 63
        // characters.
        QTest::newRow("short device code") << device.left(63) << code << "/launcher/connect?code=0A1B2C3D4E" << 200;
        // The body is acceptable in full, so the status alone gets the reply refused.
        QTest::newRow("status 201") << device << code << "/launcher/connect?code=0A1B2C3D4E" << 201;
    }
    void refusedDeviceReplyOpensNothing()
    {
        QFETCH(QString, deviceCode);
        QFETCH(QString, userCode);
        QFETCH(QString, suffix);
        QFETCH(int, status);
        SessionRig rig;
        QVERIFY(rig.start());
        rig.site.routeJson("POST", "device",
                           {{"device_code", deviceCode},
                            {"user_code", userCode},
                            {"verification_uri_complete", rig.site.origin().toString() + suffix}},
                           status);
        QSignalSpy browser(rig.session.get(), &QuillmereSession::browserRequested);
        rig.session->start();
        // start() is already busy when it returns, so this wait can't end before the reply has
        // been judged.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.session->isBusy(), 10000);
        QCOMPARE(rig.session->statusText(), QString("Sign-in unavailable. Please retry."));
        QCOMPARE(browser.count(), 0);
        // The first poll would come 5000 × 0.001 = 5 ms after an accepted reply, so 30 ms is ample
        // for a wrongly scheduled one to be logged.
        QTest::qWait(30);
        QCOMPARE(rig.site.requestsTo("token").size(), 0);
    }

    void confirmationAddressMustBeTheSitePage_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the page") << "https://quillmere.net/launcher/connect?code=0A1B2C3D4E" << true;
        // Names the same place as the accepted row, as does the upper-case host below. Both are
        // refused: port and host have to be written the way the origin writes them.
        QTest::newRow("explicit 443") << "https://quillmere.net:443/launcher/connect?code=0A1B2C3D4E" << false;
        QTest::newRow("upper-case host") << "https://Quillmere.net/launcher/connect?code=0A1B2C3D4E" << false;
        QTest::newRow("user info") << "https://me@quillmere.net/launcher/connect?code=0A1B2C3D4E" << false;
        QTest::newRow("plain http") << "http://quillmere.net/launcher/connect?code=0A1B2C3D4E" << false;
        // Begins with the expected host, so a mere starts-with comparison would let it pass. The
        // "other path" row does the same for the path.
        QTest::newRow("other host") << "https://quillmere.net.example/launcher/connect?code=0A1B2C3D4E" << false;
        QTest::newRow("encoded path") << "https://quillmere.net/launcher%2Fconnect?code=0A1B2C3D4E" << true;
        QTest::newRow("other path") << "https://quillmere.net/launcher/connect2?code=0A1B2C3D4E" << false;
        QTest::newRow("no code") << "https://quillmere.net/launcher/connect" << false;
    }
    void confirmationAddressMustBeTheSitePage()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        const QUrl origin("https://quillmere.net");
        QCOMPARE(Quillmere::isConfirmationAddress(address, "0A1B2C3D4E", origin), accepted);
    }

    void originOverride_data()
    {
        QTest::addColumn<QString>("override");
        QTest::addColumn<QString>("origin");
        QTest::newRow("none") << ""
                              << "https://" QUILL_SITE_HOST;
        QTest::newRow("loopback http") << "http://127.0.0.1:8080/x"
                                       << "http://127.0.0.1:8080";
        QTest::newRow("https elsewhere") << "https://staging.example:444"
                                         << "https://staging.example:444";
        // Plain http needs the literal loopback address. A name is refused even if it would
        // resolve to that address.
        QTest::newRow("http to a name") << "http://localhost:8080"
                                        << "https://" QUILL_SITE_HOST;
        QTest::newRow("http to another machine") << "http://10.0.0.2"
                                                 << "https://" QUILL_SITE_HOST;
        QTest::newRow("file") << "file:///tmp"
                              << "https://" QUILL_SITE_HOST;
    }
    void originOverride()
    {
        QFETCH(QString, override);
        QFETCH(QString, origin);
        QCOMPARE(Quillmere::siteOriginFrom(override).toString(), origin);
    }

    // A delay comes before each poll, the first included, so a row lists as many delays as
    // answers. The last answer ends the sign-in and schedules nothing.
    void pollingFollowsTheSiteAnswers_data()
    {
        QTest::addColumn<QList<QByteArray>>("answers");  // "status body", in order; the last one ends it
        QTest::addColumn<QList<int>>("delays");          // every poll delay scheduled, the first included
        QTest::addColumn<QString>("status");
        const QByteArray slowDown = "400 {\"error\":\"slow_down\"}";
        // Each slow_down adds 5000 to the interval: 5000, then 10000, 15000 and 20000. The refusal
        // that follows the last wait has a status text of its own.
        QTest::newRow("slow down thrice")
            << QList<QByteArray>{slowDown, slowDown, slowDown, "400 {\"error\":\"access_denied\"}"}
            << QList<int>{5000, 10000, 15000, 20000} << "Sign-in cancelled in the browser.";
        // The fifth slow_down brings the interval to 30000 and the sixth leaves it there, hence
        // the repeated last delay.
        QTest::newRow("slow down tops out at 30 s")
            << QList<QByteArray>{slowDown, slowDown, slowDown, slowDown, slowDown, slowDown, "400 {}"}
            << QList<int>{5000, 10000, 15000, 20000, 25000, 30000, 30000}
            << "Sign-in expired or interrupted. Please retry.";
        // A 503 or 429 stretches just the next wait to at least 10000 and leaves the interval
        // alone. With the interval at 5000 both give 10000, and the pending answer returns to
        // 5000. Two slow_downs raise it to 10000 and 15000; the next 503 then waits 15000, because
        // that is already above the minimum.
        QTest::newRow("busy answers wait at least 10 s")
            << QList<QByteArray>{"503 {}", "429 {}", "200 {\"error\":\"authorization_pending\"}", slowDown, slowDown,
                                 "503 {}", "400 {}"}
            << QList<int>{5000, 10000, 10000, 5000, 10000, 15000, 15000}
            << "Sign-in expired or interrupted. Please retry.";
        // A success status with a malformed token ends the sign-in at once, with no further poll.
        QTest::newRow("200 without a valid token")
            << QList<QByteArray>{"200 {\"access_token\":\"ABC\"}"} << QList<int>{5000}
            << "Sign-in expired or interrupted. Please retry.";
    }
    void pollingFollowsTheSiteAnswers()
    {
        QFETCH(QList<QByteArray>, answers);
        QFETCH(QList<int>, delays);
        QFETCH(QString, status);
        SessionRig rig;
        QVERIFY(rig.start());
        rig.site.routeJson("POST", "device", rig.site.deviceReply());
        QList<Response> responses;
        for (const QByteArray& answer : answers) {
            // Splits at the first blank only, so a body may contain blanks itself.
            const qsizetype blank = answer.indexOf(' ');
            responses.append(Response::withStatus(answer.left(blank).toInt(), answer.mid(blank + 1)));
        }
        rig.site.server().routeSequence("POST", rig.site.apiPath("token"), responses);
        rig.session->start();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.session->isBusy(), 10000);
        // Compares the whole sequence, so an extra or missing poll shows up as well as a wrong
        // delay.
        QCOMPARE(rig.pollDelays, delays);
        QCOMPARE(rig.session->statusText(), status);
        QVERIFY(!rig.session->hasToken());
        // The longest delay in the table is 30000, or 30 ms once scaled, so 60 ms would let a
        // stray poll reach the site.
        QTest::qWait(60);
        QCOMPARE(rig.site.requestsTo("token").size(), answers.size());
    }

    void expiredDeviceCodeSendsNothing()
    {
        SessionRig rig;
        QVERIFY(rig.start());
        rig.site.routeJson("POST", "device", rig.site.deviceReply());
        rig.site.routeJson("POST", "token", {{"error", "authorization_pending"}}, 400);
        rig.session->start();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.site.requestsTo("token").isEmpty(), 10000);
        // Exactly 600 s after the code was accepted it still polls; a millisecond later it gives up.
        rig.clock = 600000;
        // Read after the clock has moved; the count has to grow from here to show that polling
        // goes on at the limit.
        const auto polled = rig.site.requestsTo("token").size();
        QTRY_VERIFY_WITH_TIMEOUT(rig.site.requestsTo("token").size() > polled, 10000);
        rig.clock = 600001;
        QTRY_VERIFY_WITH_TIMEOUT(!rig.session->isBusy(), 10000);
        QCOMPARE(rig.session->statusText(), QString("Sign-in expired. Please retry."));
        const auto sent = rig.site.requestsTo("token").size();
        // Ten times the 5 ms of the first interval, so continued polling would raise the count.
        QTest::qWait(50);
        QCOMPARE(rig.site.requestsTo("token").size(), sent);
    }

    void tokenFileIsSealedAndRestored()
    {
        SessionRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.signIn());
        QCOMPARE(rig.session->statusText(), QString("Discord connected · Quillmere profile found"));
        QCOMPARE(rig.session->profile(), FakeCommunitySite::profile());

        const QByteArray stored = readFixtureFile(rig.tokenFile());
        QVERIFY(!stored.isEmpty());
        QVERIFY(!stored.contains(FakeCommunitySite::token));
        // The struct keyword is required: stat also names the function called below, which hides
        // the type.
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(rig.tokenFile()).constData(), &info), 0);
        // The mask strips the file type bits and leaves the permissions: the owner may read and
        // write, nobody else may do anything.
        QCOMPARE(info.st_mode & 0777, 0600u);

        // Forgets the sign-in's own profile request, so the single one counted below belongs to
        // the second session.
        rig.site.server().clearLog();
        auto again = rig.makeSession();
        QSignalSpy credentials(again.get(), &QuillmereSession::credentialsChanged);
        again->restore(rig.data.path());
        QVERIFY(credentials.wait(10000));
        // These checks run straight after the signal, before the profile reply has been handled,
        // so the token is there while the status still says that access is being read.
        QVERIFY(again->hasToken());
        QCOMPARE(credentials.count(), 1);
        QCOMPARE(again->statusText(), QString("Reading your Quillmere access…"));
        QTRY_VERIFY_WITH_TIMEOUT(!again->isBusy(), 10000);
        const auto profile = rig.site.requestsTo("profile");
        QCOMPARE(profile.size(), 1);
        QCOMPARE(profile.at(0).header("Authorization"), "Bearer " + QByteArray(FakeCommunitySite::token));
    }

    // A window that restores the session before the key read ahead landed waits for it: nothing of the key is
    // read on the window's thread, and the token follows when the key is there.
    void aRestoreBeforeTheKeyLandedWaitsForIt()
    {
        SessionRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.signIn());
        // The new session must find a complete file. A missing file has size 0 here, so this waits
        // both for it to exist and for it to have content.
        QVERIFY(QTest::qWaitFor([&rig] { return QFileInfo(rig.tokenFile()).size() > 0; }, 10000));
        rig.site.server().clearLog();
        // A new run: a store of its own over the same key file, not read yet.
        auto fresh = rig.makeSession(std::make_shared<SecretStoreTokenVault>(rig.data.filePath("config/user.key")));
        QSignalSpy credentials(fresh.get(), &QuillmereSession::credentialsChanged);
        fresh->restore(rig.data.path());
        // Checked before the event loop runs again: restore() has returned without waiting for the
        // key.
        QVERIFY(!fresh->hasToken());
        QTRY_VERIFY_WITH_TIMEOUT(fresh->hasToken(), 10000);
        QCOMPARE(credentials.count(), 1);
        // A session that goes before the key lands is not told.
        auto gone = rig.makeSession(std::make_shared<SecretStoreTokenVault>(rig.data.filePath("config/user.key")));
        gone->restore(rig.data.path());
        // Destroys the session while its restore is still outstanding. The wait that follows gives
        // a late completion time to arrive, and it must not touch the destroyed object.
        gone.reset();
        QTest::qWait(100);
    }

    // The rows carry just a number because the files can't be made yet: the rig and its folder
    // come into being in the test itself, which builds the matching case in its switch.
    void unusableTokenFileCountsAsAbsent_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("empty") << 0;
        QTest::newRow("65537 bytes") << 1;
        QTest::newRow("sealed under another key") << 2;
        QTest::newRow("token in clear") << 3;
        QTest::newRow("a folder") << 4;
    }
    void unusableTokenFileCountsAsAbsent()
    {
        QFETCH(int, kind);
        SessionRig rig;
        QVERIFY(rig.start());
        // Lets the site answer if the session did ask for the profile; the last check shows that
        // it didn't.
        rig.site.routeJson("GET", "profile", FakeCommunitySite::profile());
        switch (kind) {
            case 0:
                writeFixtureFile(rig.tokenFile(), {});
                break;
            case 1:
                // One byte more than the largest accepted size of 65536.
                writeFixtureFile(rig.tokenFile(), QByteArray(65537, 'a'));
                break;
            case 2: {
                // The fixture's own key, made here to seal the file under.
                const MainThreadCheck::AllowedHere allowed;
                // A different key file means a different key, so the text is properly sealed yet
                // the rig's vault can't open it.
                SecretStoreTokenVault other(rig.data.filePath("other/user.key"));
                writeFixtureFile(rig.tokenFile(),
                                 other.seal(FakeCommunitySite::token, "Quillmere Launcher").toLatin1());
                break;
            }
            case 3:
                writeFixtureFile(rig.tokenFile(), FakeCommunitySite::token);
                break;
            case 4:
                // Something exists under the right name, but it can't be read as a file.
                QVERIFY(QDir(rig.data.path()).mkdir(QuillmereSession::tokenFileName));
                break;
        }
        QSignalSpy changed(rig.session.get(), &QuillmereSession::changed);
        QSignalSpy credentials(rig.session.get(), &QuillmereSession::credentialsChanged);
        rig.session->restore(rig.data.path());
        // changed is emitted once even when there is nothing to restore, which makes it the sign
        // that the file has been looked at. Checking for the missing token earlier would prove
        // nothing.
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 10000);
        QVERIFY(!rig.session->hasToken());
        QCOMPARE(credentials.count(), 0);
        QTest::qWait(20);
        QCOMPARE(rig.site.requestsTo("profile").size(), 0);
    }

    void largestTokenFileIsStillRead()
    {
        SessionRig rig;
        QVERIFY(rig.start());
        rig.site.routeJson("GET", "profile", FakeCommunitySite::profile());
        // A vault whose sealed form is padded to exactly the largest size the file may have.
        struct PaddedVault final : TokenVault
        {
            QString seal(const QString& clear, const QString&) override
            {
                // Pads with blanks to 65536 characters: a clear text of 100 characters gets 65436
                // of them. Latin-1 stores one byte for each, so the file has exactly that size,
                // and open() trims the padding off again.
                return clear + QString(65536 - clear.size(), ' ');
            }
            bool isSealed(const QString&) const override { return true; }
            std::optional<QString> open(const QString& sealed, const QString&) override { return sealed.trimmed(); }
        };
        auto session = rig.makeSession(std::make_shared<PaddedVault>());
        // A second vault object will do, because this type keeps no key or other state.
        writeFixtureFile(rig.tokenFile(), PaddedVault().seal(FakeCommunitySite::token, {}).toLatin1());
        session->restore(rig.data.path());
        QTRY_VERIFY_WITH_TIMEOUT(session->hasToken(), 10000);
    }

    // The token file is read on the pool: the window's restore returns before it, and the token follows.
    void theTokenFileIsReadOnThePool()
    {
        SessionRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.signIn());
        // The token file has to be on disk before the pool is blocked; otherwise its write could
        // be stuck behind the blocker too.
        QVERIFY(DurableWrites::waitForAll(10000));
        auto again = rig.makeSession();
        QSignalSpy credentials(again.get(), &QuillmereSession::credentialsChanged);
        // Held through a pointer so that the test picks the moment of release. While the pool is
        // blocked, a token that appeared anyway would have been read on another thread.
        auto blocker = std::make_unique<ThreadPoolBlocker>();
        QVERIFY(blocker->isBlocking());
        again->restore(rig.data.path());
        QVERIFY(!again->hasToken());
        blocker.reset();
        QVERIFY(credentials.wait(10000));
        QVERIFY(again->hasToken());
    }

    // A sign-out removes the token file on the pool.
    void aSignOutRemovesTheTokenFileOnThePool()
    {
        SessionRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.signIn());
        QVERIFY(DurableWrites::waitForAll(10000));
        QVERIFY(QFileInfo::exists(rig.tokenFile()));
        auto blocker = std::make_unique<ThreadPoolBlocker>();
        QVERIFY(blocker->isBlocking());
        rig.session->clearCredentials();
        // The event loop runs here while the pool is blocked. The file staying in place shows that
        // the removal is queued there and not done by clearCredentials() itself.
        QTest::qWait(50);
        QVERIFY(QFileInfo::exists(rig.tokenFile()));
        blocker.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(rig.tokenFile()), 10000);
        QVERIFY(!rig.session->hasToken());
    }

    // A 401 or 403 drops the token; the other failures keep it, so a refresh can try again. The
    // 403, 500 and 302 rows carry a valid profile to show that the status decides before the body
    // does.
    void profileAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("keepsToken");
        QTest::addColumn<QString>("text");
        const QByteArray valid = QJsonDocument(FakeCommunitySite::profile()).toJson(QJsonDocument::Compact);
        QTest::newRow("401") << 401 << QByteArray() << false << "Reconnect Discord.";
        QTest::newRow("403") << 403 << valid << false << "Reconnect Discord.";
        QTest::newRow("500") << 500 << valid << true << "Access not verified. Refresh to retry.";
        QTest::newRow("302") << 302 << valid << true << "Access not verified. Refresh to retry.";
        QTest::newRow("not json") << 200 << QByteArray("{") << true << "Access not verified. Refresh to retry.";
        // Blanks after a JSON document are legal, so the padding changes the size and not the
        // meaning. The limit is inclusive: this row is accepted and the next, one byte longer, is
        // not.
        QTest::newRow("exactly 2 MiB") << 200 << valid + QByteArray(QuillmereSession::maxBodySize - valid.size(), ' ')
                                       << true << "Discord connected · Quillmere profile found";
        QTest::newRow("a byte over 2 MiB")
            << 200 << valid + QByteArray(QuillmereSession::maxBodySize - valid.size() + 1, ' ') << true
            << "Access not verified. Refresh to retry.";
    }
    void profileAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, keepsToken);
        QFETCH(QString, text);
        SessionRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.signIn());
        QVERIFY(QFile::exists(rig.tokenFile()));
        // Has to come after signIn(), which sets up a good profile route of its own.
        rig.site.server().route("GET", rig.site.apiPath("profile"), Response::withStatus(status, body));
        rig.session->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.session->isBusy(), 10000);
        QCOMPARE(rig.session->statusText(), text);
        QCOMPARE(rig.session->hasToken(), keepsToken);
        // A refused token's file goes on the pool, after the answer.
        QTRY_COMPARE_WITH_TIMEOUT(QFile::exists(rig.tokenFile()), keepsToken, 5000);
        // signIn() left a profile in the session, so an empty one shows that a failed refresh
        // discards it, even where the token is kept.
        QCOMPARE(rig.session->profile().isEmpty(), text != "Discord connected · Quillmere profile found");
    }

    void validProfile_data()
    {
        QTest::addColumn<QJsonObject>("profile");
        QTest::addColumn<bool>("valid");
        QJsonObject good = FakeCommunitySite::profile();
        QTest::newRow("good") << good << true;
        // Valid means well formed, not entitled: states that withhold access pass as well. The
        // spelling is exact, so "Granted" with a capital fails.
        for (const char* access : {"none", "pending", "synchronizing", "rejected", "revoked", "guild_required"})
            QTest::newRow(access) << FakeCommunitySite::profile(access) << true;
        QTest::newRow("capital Granted") << FakeCommunitySite::profile("Granted") << false;
        // The name isn't trimmed before it is tested for being empty, so a single blank is enough.
        QTest::newRow("white space name") << FakeCommunitySite::profile("granted", " ") << true;
        QTest::newRow("empty name") << FakeCommunitySite::profile("granted", "") << false;
        // Changing a copy leaves good as it was, so each of the rows from here on has one
        // departure.
        QJsonObject v2 = good;
        v2["version"] = 2;
        QTest::newRow("version 2") << v2 << false;
        QJsonObject noAccess = good;
        noAccess.remove("access");
        QTest::newRow("no access") << noAccess << false;
        QJsonObject userText = good;
        userText["user"] = "Builder_Two";
        QTest::newRow("user not an object") << userText << false;
    }
    void validProfile()
    {
        QFETCH(QJsonObject, profile);
        QFETCH(bool, valid);
        QCOMPARE(QuillmereSession::validProfile(profile), valid);
    }

    void apiRequestsCarryTheBearer()
    {
        SessionRig rig;
        QVERIFY(rig.start());
        // Without a token: feeds go out bare, the private endpoints are refused.
        QVERIFY(!rig.session->photo("0b5c8a0e-1d2f-4a3b-9c8d-7e6f5a4b3c2d"));
        QVERIFY(!rig.session->mapTicket());
        QVERIFY(!rig.session->residents());
        std::unique_ptr<QNetworkReply> bare(rig.session->feed("notice", true));
        QTRY_VERIFY_WITH_TIMEOUT(bare->isFinished(), 10000);

        QVERIFY(rig.signIn());
        // Drops the bare feed request and those of the sign-in, which went out without a token and
        // would fail the header check below.
        rig.site.server().clearLog();
        // Refused although a token is held, because the id is malformed. If it were sent, the list
        // at the end would have an entry too many.
        QVERIFY(!rig.session->photo("not-a-uuid"));
        // The caller owns the replies. The vector is declared after the rig, so they are deleted
        // before the rig's network manager.
        std::vector<std::unique_ptr<QNetworkReply>> replies;
        replies.emplace_back(rig.session->feed("article", false));
        replies.emplace_back(rig.session->feed("bulletin", true));
        replies.emplace_back(rig.session->photo("0b5c8a0e-1d2f-4a3b-9c8d-7e6f5a4b3c2d"));
        replies.emplace_back(rig.session->mapTicket());
        replies.emplace_back(rig.session->residents());
        for (const auto& reply : replies)
            QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);

        QStringList seen;
        for (const auto& request : rig.site.server().requests()) {
            QCOMPARE(request.header("Authorization"), "Bearer " + QByteArray(FakeCommunitySite::token));
            seen << request.method + ' ' + request.path + (request.query.isEmpty() ? "" : '?' + request.query);
        }
        // The requests run side by side and may arrive in any order, so both lists are compared
        // sorted.
        seen.sort();
        // The flag given to feed() picks the language, false for en and true for fr. The article
        // feed also asks for sort=recent, which the bulletin feed does not.
        QCOMPARE(seen, (QStringList{"GET /api/launcher/v1/feed?kind=article&lang=en&sort=recent",
                                    "GET /api/launcher/v1/feed?kind=bulletin&lang=fr",
                                    "GET /api/launcher/v1/posts/0b5c8a0e-1d2f-4a3b-9c8d-7e6f5a4b3c2d/photo",
                                    "GET /api/launcher/v1/residents", "POST /api/launcher/v1/map/ticket"}));
    }

    void disconnectRevokesAndSilencesThePendingProfile()
    {
        SessionRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.signIn());
        // Keeps the profile reply back for 300 ms, so the disconnect falls while the request is
        // still pending.
        rig.site.server().route("GET", rig.site.apiPath("profile"),
                                Response::ok(QJsonDocument(FakeCommunitySite::profile()).toJson()).delayed(300));
        rig.site.routeJson("POST", "revoke", {});
        rig.session->refresh();
        QVERIFY(rig.session->isBusy());
        QSignalSpy credentials(rig.session.get(), &QuillmereSession::credentialsChanged);
        rig.session->disconnectAccount();
        // The local side is finished when disconnectAccount() returns: token, busy state and
        // status are checked without waiting for the site. Removing the file and revoking the
        // token follow later.
        QCOMPARE(credentials.count(), 1);
        QVERIFY(!rig.session->hasToken());
        QVERIFY(!rig.session->isBusy());
        QCOMPARE(rig.session->statusText(), QString("Discord disconnected from the launcher."));
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(rig.tokenFile()), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.site.requestsTo("revoke").size(), 1, 10000);
        // The revocation carries the token that the session has already given up, so it must be
        // taken before the credentials are cleared.
        QCOMPARE(rig.site.requestsTo("revoke").at(0).header("Authorization"),
                 "Bearer " + QByteArray(FakeCommunitySite::token));
        // Longer than the 300 ms delay, so a profile reply that still counted would by now have
        // replaced the status and filled the profile.
        QTest::qWait(400);
        QCOMPARE(rig.session->statusText(), QString("Discord disconnected from the launcher."));
        QVERIFY(rig.session->profile().isEmpty());
    }

    void unsealableTokenIsHeldForThisRunOnly()
    {
        // An empty result from seal() stands for failure, and nothing counts as sealed or can be
        // opened.
        struct BrokenVault final : TokenVault
        {
            QString seal(const QString&, const QString&) override { return {}; }
            bool isSealed(const QString&) const override { return false; }
            std::optional<QString> open(const QString&, const QString&) override { return std::nullopt; }
        };
        SessionRig rig;
        QVERIFY(rig.start());
        // Replaces the session made by start() before signIn() runs, since signIn() works on
        // whatever session the rig holds.
        rig.session = rig.makeSession(std::make_shared<BrokenVault>());
        // Also an expectation: Qt Test fails the test if this warning never comes.
        QTest::ignoreMessage(QtWarningMsg, "Couldn't update the protected Quillmere session");
        QVERIFY(rig.signIn());
        // The token must not be written unsealed instead. The sign-in itself still completes, as
        // the profile shows.
        QVERIFY(!QFile::exists(rig.tokenFile()));
        QCOMPARE(rig.session->profile(), FakeCommunitySite::profile());
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a source file,
// so its meta-object code has to be compiled along with it.
QUILL_TEST(QuillmereSessionTest)
#include "QuillmereSessionTest.moc"
