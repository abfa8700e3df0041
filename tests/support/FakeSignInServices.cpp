/*
 * Scripts the services of a sign-in as fixed routes on one loopback server. The constructor
 * redirects the context, and the serve methods then register replies whose tokens and ids come
 * from the class's constants, so a test can compare what a client sends or stores with them. The
 * static builders only produce reply bodies, which lets a test reuse them when it replaces a
 * route.
 */
#include "FakeSignInServices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "NetTestFixture.h"

namespace {
QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
}  // namespace

FakeSignInServices::FakeSignInServices(LoopbackHttpServer* server, TestNetContext* context) : m_server(server)
{
    // Without its path the address ends after the port, so the paths, which begin with a slash,
    // can be appended directly. SignInTestBed starts the server before this runs, through the
    // order of its members.
    const QString base = server->url("/").toString(QUrl::RemovePath);
    // All four hosts share one address; the distinct paths keep the services apart.
    context->signIn = {base, base, base, base};
    context->clientId = clientId;
}

void FakeSignInServices::serveSuccess()
{
    using Response = LoopbackHttpServer::Response;
    serveDeviceCode(1, 900);
    // The browser sign-in reads the token reply by its content type.
    m_server->route("POST", tokenPath, Response::ok(msaTokenReply()).header("Content-Type", "application/json"));
    // This reply and the next carry the same user hash and differ only in the token, so a mix-up
    // of the two tokens is visible.
    m_server->route("POST", userAuthPath, Response::ok(xTokenReply(userToken, userHash)));
    m_server->route("POST", xstsPath, Response::ok(xTokenReply(xstsToken, userHash)));
    m_server->route("POST", gameLoginPath,
                    Response::ok(json({{"username", "someone"}, {"access_token", gameToken}, {"expires_in", 86400}})));
    // The skin's address leads back to this server, where the last route below answers it.
    const QJsonObject skin{
        {"id", "skin-1"}, {"state", "ACTIVE"}, {"url", m_server->url(skinPath).toString()}, {"variant", "CLASSIC"}};
    m_server->route("GET", profilePath,
                    Response::ok(json({{"id", profileId}, {"name", profileName}, {"skins", QJsonArray{skin}}})));
    m_server->route("GET", skinPath, Response::ok(skinBytes()));
}

void FakeSignInServices::serveDeviceCode(int interval, int expiresIn)
{
    m_server->route("POST", deviceCodePath,
                    LoopbackHttpServer::Response::ok(json({{"device_code", "device-SECRET"},
                                                           {"user_code", "QUILL-42"},
                                                           {"verification_uri", "https://example.invalid/link"},
                                                           {"expires_in", expiresIn},
                                                           {"interval", interval}})));
}

QByteArray FakeSignInServices::skinBytes()
{
    // The explicit length covers the 0x89 byte and the 13 characters after it, so it has to change
    // with the text.
    return QByteArray("\x89PNG fake skin", 14);
}

QByteArray FakeSignInServices::xTokenReply(const QString& token, const QString& hash)
{
    // The times are literals, 16 hours apart, and do not follow the clock. The user hash sits at
    // DisplayClaims, first entry of "xui", key "uhs".
    return json({{"IssueInstant", "2026-12-17T10:00:00.1234567Z"},
                 {"NotAfter", "2026-12-18T02:00:00.1234567Z"},
                 {"Token", token},
                 {"DisplayClaims", QJsonObject{{"xui", QJsonArray{QJsonObject{{"uhs", hash}}}}}}});
}

QByteArray FakeSignInServices::msaTokenReply()
{
    return json({{"token_type", "Bearer"},
                 {"access_token", msaAccessToken},
                 {"refresh_token", msaRefreshToken},
                 {"expires_in", 3600}});
}

QByteArray FakeSignInServices::oauthError(const QString& error, const QString& description)
{
    QJsonObject object{{"error", error}};
    // An empty description leaves the key out altogether, so a client sees it as absent and not as
    // blank.
    if (!description.isEmpty())
        object["error_description"] = description;
    return json(object);
}

void FakeSignInServices::serveSkinChanges()
{
    using Response = LoopbackHttpServer::Response;
    m_server->route("POST", skinsPath, Response::ok());
    m_server->route("DELETE", activeSkinPath, Response::ok());
    // The cape path is registered for two methods, since a route is identified by method and path
    // together.
    m_server->route("PUT", activeCapePath, Response::ok());
    m_server->route("DELETE", activeCapePath, Response::ok());
}

void FakeSignInServices::servePlayer(const QString& name,
                                     const QByteArray& lookupReply,
                                     const QString& id,
                                     const QString& skinUrl,
                                     const QString& model)
{
    using Response = LoopbackHttpServer::Response;
    // The look-up reply is served as given and is not compared with `id`. To lead a client on to
    // the profile below, it has to name that same id.
    m_server->route("GET", lookupPath + name, Response::ok(lookupReply));
    m_server->route("GET", sessionProfilePath + id, Response::ok(sessionProfile(id, name, skinUrl, model)));
}

QByteArray FakeSignInServices::sessionProfile(const QString& id,
                                              const QString& name,
                                              const QString& skinUrl,
                                              const QString& model)
{
    const QJsonObject skin{{"url", skinUrl}, {"metadata", QJsonObject{{"model", model}}}};
    // The textures are JSON inside JSON: serialised, encoded as Base64 and stored as a plain
    // string. A reader has to decode the value and parse it a second time to reach the skin's
    // address and model.
    const QByteArray textures = json({{"profileId", id}, {"textures", QJsonObject{{"SKIN", skin}}}});
    const QJsonObject property{{"name", "textures"}, {"value", QString::fromLatin1(textures.toBase64())}};
    return json({{"id", id}, {"name", name}, {"properties", QJsonArray{property}}});
}
