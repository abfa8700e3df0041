/*
 * Keeps the platforms in one list whose order is both what the user sees and the search order.
 * Look-ups walk it from the front and answer the first match or null, so callers have to check.
 * Bytes and ids are kept unique by add; link schemes and pack types are not compared there, so the
 * earlier registration wins for those.
 */
#include "PlatformRegistry.h"

#include "modplatform/ManagedPackFormat.h"
#include "modplatform/flame/FlamePlatform.h"
#include "modplatform/modrinth/ModrinthPlatform.h"

namespace ModPlatform {
bool PlatformRegistry::add(Entry platform)
{
    // The null test has to come first, as both look-ups read from the platform.
    if (!platform || find(platform->provider()) || find(QString::fromLatin1(platform->id())))
        return false;
    m_platforms.append(std::move(platform));
    return true;
}

PlatformRegistry::Entry PlatformRegistry::find(ResourceProvider provider) const
{
    for (const Entry& platform : m_platforms) {
        if (platform->provider() == provider)
            return platform;
    }
    return nullptr;
}

PlatformRegistry::Entry PlatformRegistry::find(const QString& id) const
{
    for (const Entry& platform : m_platforms) {
        if (QLatin1String(platform->id()) == id)
            return platform;
    }
    return nullptr;
}

PlatformRegistry::Entry PlatformRegistry::findByFileLinkScheme(const QString& scheme) const
{
    // Empty is what a platform without file links answers, so an empty scheme would match it.
    if (scheme.isEmpty())
        return nullptr;
    for (const Entry& platform : m_platforms) {
        if (platform->fileLinkScheme() == scheme)
            return platform;
    }
    return nullptr;
}

PlatformRegistry::Entry PlatformRegistry::findByManagedPackType(const QString& type) const
{
    if (type.isEmpty())
        return nullptr;
    for (const Entry& platform : m_platforms) {
        const ManagedPackFormat* pack = platform->managedPack();
        if (pack && pack->type == type)
            return platform;
    }
    return nullptr;
}

PlatformRegistry::Entry PlatformRegistry::next(ResourceProvider provider) const
{
    for (qsizetype i = 0; i < m_platforms.size(); ++i) {
        // With two platforms, index 1 leads to (1 + 1) % 2 = 0; a single platform is its own
        // successor.
        if (m_platforms.at(i)->provider() == provider)
            return m_platforms.at((i + 1) % m_platforms.size());
    }
    return nullptr;
}

PlatformRegistry PlatformRegistry::builtIn()
{
    PlatformRegistry platforms;
    platforms.add(std::make_shared<ModrinthPlatform>());
    platforms.add(std::make_shared<FlamePlatform>());
    return platforms;
}
}  // namespace ModPlatform
