#include "ResourceProvider.h"

#include "modplatform/PlatformRegistry.h"

namespace ModPlatform {
namespace ProviderCapabilities {
const char* name(ResourceProvider provider)
{
    const auto platform = PlatformRegistry::builtIn().find(provider);
    return platform ? platform->id() : nullptr;
}

QString readableName(ResourceProvider provider)
{
    const auto platform = PlatformRegistry::builtIn().find(provider);
    return platform ? platform->readableName() : QString();
}

QStringList hashType(ResourceProvider provider)
{
    const auto platform = PlatformRegistry::builtIn().find(provider);
    return platform ? platform->hashTypes() : QStringList();
}
}  // namespace ProviderCapabilities

QString getMetaURL(ResourceProvider provider, const QVariant& projectId)
{
    const auto platform = PlatformRegistry::builtIn().find(provider);
    return platform ? platform->projectUrl(projectId) : QString();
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
