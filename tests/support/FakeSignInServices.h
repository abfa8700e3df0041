#pragma once

#include <QByteArray>
#include <QString>

#include "LoopbackHttpServer.h"
#include "NetTestFixture.h"

class TestNetContext;

// Loopback stand-ins for every service of a Microsoft sign-in: device code and token at the identity platform,
// Xbox user authentication and XSTS authorisation, game login, profile and the skin image. serveSuccess()
// scripts a whole successful chain; a test replaces single routes with server()->route(...) to script a fault.
class FakeSignInServices
{
public:
    static constexpr auto deviceCodePath = "/consumers/oauth2/v2.0/devicecode";
    static constexpr auto tokenPath = "/consumers/oauth2/v2.0/token";
    static constexpr auto authorizePath = "/consumers/oauth2/v2.0/authorize";
    static constexpr auto userAuthPath = "/user/authenticate";
    static constexpr auto xstsPath = "/xsts/authorize";
    static constexpr auto gameLoginPath = "/launcher/login";
    static constexpr auto profilePath = "/minecraft/profile";
    static constexpr auto skinPath = "/texture/skin.png";
    // The skin and cape changes of the game services, and the player look-ups of the skin imports.
    static constexpr auto skinsPath = "/minecraft/profile/skins";
    static constexpr auto activeSkinPath = "/minecraft/profile/skins/active";
    static constexpr auto activeCapePath = "/minecraft/profile/capes/active";
    static constexpr auto lookupPath = "/minecraft/profile/lookup/name/";
    static constexpr auto sessionProfilePath = "/session/minecraft/profile/";

    static constexpr auto clientId = "00000000-0000-0000-0000-00000000c11e";
    static constexpr auto msaAccessToken = "msa-access-SECRET";
    static constexpr auto msaRefreshToken = "msa-refresh-SECRET";
    static constexpr auto userToken = "xbl-user-SECRET";
    static constexpr auto xstsToken = "xsts-SECRET";
    static constexpr auto userHash = "4242";
    static constexpr auto gameToken = "game-access-SECRET";
    static constexpr auto profileId = "36532b5ec4423dbba24cc7e55d0f979a";
    static constexpr auto profileName = "Quillfeather";

    // Points the context's sign-in hosts and client id at the server.
    FakeSignInServices(LoopbackHttpServer* server, TestNetContext* context);

    void serveSuccess();
    // Accepts skin uploads and resets and cape changes.
    void serveSkinChanges();
    // The look-up of a player by name answers `lookupReply`; the session server's profile of `id` names
    // the skin at `skinUrl` with its model.
    void servePlayer(const QString& name,
                     const QByteArray& lookupReply,
                     const QString& id,
                     const QString& skinUrl,
                     const QString& model);
    // The session server's profile reply, its textures in the Base64 payload.
    static QByteArray sessionProfile(const QString& id,
                                     const QString& name,
                                     const QString& skinUrl,
                                     const QString& model);
    // The device-code reply with this polling interval and lifetime, in seconds.
    void serveDeviceCode(int interval, int expiresIn);

    static QByteArray skinBytes();
    static QByteArray xTokenReply(const QString& token, const QString& hash);
    static QByteArray msaTokenReply();
    static QByteArray oauthError(const QString& error, const QString& description = {});

    LoopbackHttpServer* server() { return m_server; }

private:
    LoopbackHttpServer* m_server;
};

// A started loopback server and its network context (which the test hands to what it builds), with a whole
// successful sign-in scripted.
struct SignInTestBed
{
    SignInTestBed() { fake.serveSuccess(); }

    NetTestFixture net;
    bool started = net.start();
    FakeSignInServices fake{net.server(), net.context()};
};
