/*
 * Finds the CurseForge platform in the registry, has it create a client and asks that client for
 * one file. An unregistered platform and a client that is no FlameAPI both end in a null job and a
 * null answer.
 */
#include "FlameLinkedFile.h"

#include "modplatform/PlatformRegistry.h"
#include "modplatform/flame/FlameAPI.h"

namespace Flame {
std::pair<Task::Ptr, QByteArray*> fetchLinkedFile(const ModPlatform::PlatformRegistry& platforms,
                                                  const Net::Context& net,
                                                  const QString& addonId,
                                                  const QString& fileId)
{
    const auto platform = platforms.find(ModPlatform::ResourceProvider::FLAME);
    const auto client = platform ? std::dynamic_pointer_cast<FlameAPI>(platform->createClient(net)) : nullptr;
    if (!client)
        return {nullptr, nullptr};
    return client->getFile(addonId, fileId);
}
}  // namespace Flame
