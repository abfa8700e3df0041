// The replies of the sign-in services: an Xbox token, the game login, the game profile and another player's
// session profile. Each reply is tried with every reader. What a reader accepts is complete (times, user
// hash, validity), and the player's own profile keeps every field through the accounts file. Another
// player's profile is only shown, never stored.
#include <QJsonDocument>

#include "FuzzSupport.h"
#include "accounts/AccountData.h"
#include "accounts/steps/Parsers.h"
#include "base/BuildConfig.h"
#include "util/Json.h"

namespace {
QString shown(const QByteArray& reply)
{
    return QString::fromUtf8(reply.left(400));
}

bool sameCapes(const QMap<QString, Cape>& a, const QMap<QString, Cape>& b)
{
    if (a.keys() != b.keys())
        return false;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const Cape& other = b.value(it.key());
        if (it->id != other.id || it->url != other.url || it->alias != other.alias || it->data != other.data)
            return false;
    }
    return true;
}

// The profile as the accounts file stores it and reads it back; the file holds no profile without an id.
void checkProfileIsKept(const MinecraftProfile& profile, const QByteArray& reply)
{
    if (profile.id.isEmpty())
        return;
    AccountData stored;
    stored.profile = profile;
    AccountData read;
    FUZZ_CHECK(read.resumeStateFromV3(stored.saveState()), shown(reply));
    const MinecraftProfile& back = read.profile;
    FUZZ_CHECK(back.id == profile.id && back.name == profile.name, shown(reply));
    FUZZ_CHECK(back.skin.id == profile.skin.id && back.skin.url == profile.skin.url &&
                   back.skin.variant == profile.skin.variant && back.skin.data == profile.skin.data,
               shown(reply));
    FUZZ_CHECK(sameCapes(back.capes, profile.capes), shown(reply));
    // A worn cape the reply gave no entry for is not kept: the file only names a cape it lists.
    const QString worn = profile.capes.contains(profile.currentCape) ? profile.currentCape : QString();
    FUZZ_CHECK(back.currentCape == worn, profile.currentCape + " | " + shown(reply));
}

void checkTexturesUseHttps(const MinecraftProfile& profile, const QByteArray& reply)
{
    const QString plain = "http://" + BuildConfig.textureHost;
    FUZZ_CHECK(!profile.skin.url.startsWith(plain), shown(reply));
    for (const Cape& cape : profile.capes)
        FUZZ_CHECK(!cape.url.startsWith(plain), shown(reply));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray reply = Fuzz::bytes(data, size);

    Token xbox;
    if (Parsers::parseXTokenResponse(reply, xbox, "fuzz")) {
        FUZZ_CHECK(xbox.validity == ValidityLevel::Verified, shown(reply));
        FUZZ_CHECK(xbox.issuedAt.isValid() && xbox.expiresAt.isValid(), shown(reply));
        FUZZ_CHECK(xbox.extra.value("uhs").typeId() == QMetaType::QString, shown(reply));
    }

    Token game;
    if (Parsers::parseMojangResponse(reply, game)) {
        FUZZ_CHECK(game.validity == ValidityLevel::Verified, shown(reply));
        FUZZ_CHECK(game.issuedAt.isValid() && game.expiresAt.isValid(), shown(reply));
    }

    MinecraftProfile own;
    if (Parsers::parseMinecraftProfile(reply, own)) {
        FUZZ_CHECK(own.validity == ValidityLevel::Verified, shown(reply));
        checkTexturesUseHttps(own, reply);
        checkProfileIsKept(own, reply);
    }

    MinecraftProfile other;
    try {
        if (Parsers::parseMinecraftProfileMojang(reply, other)) {
            FUZZ_CHECK(other.validity == ValidityLevel::Verified, shown(reply));
            FUZZ_CHECK(other.currentCape.isEmpty() || other.capes.contains(other.currentCape), shown(reply));
            checkTexturesUseHttps(other, reply);
        }
    } catch (const Json::JsonException&) {
    }
    return 0;
}
