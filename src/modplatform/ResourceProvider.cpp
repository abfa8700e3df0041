#include "ResourceProvider.h"

#include <QUrl>

#include "base/BuildConfig.h"

namespace ModPlatform {
namespace ProviderCapabilities {
const char* name(ResourceProvider provider)
{
    switch (provider) {
        case ResourceProvider::MODRINTH:
            return "modrinth";
        case ResourceProvider::FLAME:
            return "curseforge";
    }
    return nullptr;
}

QString readableName(ResourceProvider provider)
{
    switch (provider) {
        case ResourceProvider::MODRINTH:
            return "Modrinth";
        case ResourceProvider::FLAME:
            return "CurseForge";
    }
    return {};
}

QStringList hashType(ResourceProvider provider)
{
    switch (provider) {
        case ResourceProvider::MODRINTH:
            return {"sha512", "sha1"};
        case ResourceProvider::FLAME:
            return {"sha1", "md5", "murmur2"};
    }
    return {};
}
}  // namespace ProviderCapabilities

QString getMetaURL(ResourceProvider provider, const QVariant& projectId)
{
    // One path segment, whatever the id holds.
    const QString id = QString::fromLatin1(QUrl::toPercentEncoding(projectId.toString()));
    if (provider == ResourceProvider::FLAME)
        return BuildConfig.curseForgeSiteUrl + "/projects/" + id;
    return BuildConfig.modrinthSiteUrl + "/mod/" + id;
}
}  // namespace ModPlatform

QDataStream& operator<<(QDataStream& out, ModPlatform::ResourceProvider provider)
{
    return out << quint8(provider);
}

QDataStream& operator>>(QDataStream& in, ModPlatform::ResourceProvider& provider)
{
    quint8 value = 0;
    in >> value;
    provider = ModPlatform::ResourceProvider(value);
    return in;
}
