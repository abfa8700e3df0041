#pragma once

#include <QString>
#include <memory>
#include <utility>
#include <vector>

class MinecraftInstance;
class ResourceAPI;
class ResourceFolderModel;
struct ResourceKind;
namespace ModPlatform {
class PlatformRegistry;
}  // namespace ModPlatform
namespace Net {
class Context;
}  // namespace Net

// The resource folder models of one game instance by kind row, each made on first use and kept.
class ResourceFolderSet
{
public:
    // The network context and the platforms must outlive the set; the instance owns it. Without platforms the
    // models read no update sections and look up no projects.
    ResourceFolderSet(MinecraftInstance* instance,
                      const Net::Context& net,
                      const ModPlatform::PlatformRegistry* platforms);
    ~ResourceFolderSet();
    ResourceFolderSet(const ResourceFolderSet&) = delete;
    ResourceFolderSet& operator=(const ResourceFolderSet&) = delete;

    // Null for a kind listed by a model of its own and while the kind's enabling setting is off.
    ResourceFolderModel* model(const ResourceKind& kind);
    // The next model() makes the kind's model again; pages over the old one may still reach it while they go,
    // so it goes through the event loop after them.
    void drop(const QString& kindId);
    // Deletes the models in the reverse order of their making.
    void clear();

private:
    MinecraftInstance* const m_instance;
    const Net::Context& m_net;
    const ModPlatform::PlatformRegistry* const m_platforms;
    // Looks up the projects of files installed with CurseForge metadata; made with the first model, which it
    // outlives.
    std::shared_ptr<const ResourceAPI> m_flameApi;
    std::vector<std::pair<QString, std::unique_ptr<ResourceFolderModel>>> m_models;
};
