#pragma once

#include <QList>
#include <memory>

#include "modplatform/Platform.h"

namespace ModPlatform {
// The platforms the launcher offers, in the order the user sees them. The application builds it once and hands
// it to what it creates; each platform is told by its stored byte.
class PlatformRegistry final
{
public:
    using Entry = std::shared_ptr<const Platform>;

    // Refuses (and returns false for) a platform whose byte or id is already registered.
    bool add(Entry platform);

    const QList<Entry>& all() const { return m_platforms; }
    // Null for a byte no platform is registered under.
    Entry find(ResourceProvider provider) const;
    Entry find(const QString& id) const;
    // The platform whose own file links have this scheme; null for none.
    Entry findByFileLinkScheme(const QString& scheme) const;
    // The platform whose packs an instance names by this managed pack type; null for none.
    Entry findByManagedPackType(const QString& type) const;
    // The one registered after `provider`, wrapping around; null for an unknown byte.
    Entry next(ResourceProvider provider) const;

    // A new registry of the platforms built into the launcher: Modrinth, then CurseForge.
    static PlatformRegistry builtIn();

private:
    QList<Entry> m_platforms;
};
}  // namespace ModPlatform
