#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "modplatform/ResourceProvider.h"
#include "resources/ResourceKind.h"

class MinecraftInstance;
class ResourceAPI;
class ResourceFolderModel;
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

    // Null for a kind listed by a model of its own and while the kind's enabling setting is off. A model made
    // before the kind's enabling setting went off, or over a folder its folder setting no longer names, is
    // dropped (as drop() does) when that setting changes, or at the latest when it is asked for again.
    ResourceFolderModel* model(const ResourceKind& kind);
    // The next model() makes the kind's model again; pages over the old one may still reach it while they go,
    // so it goes through the event loop after them.
    void drop(const QString& kindId);
    // The kinds whose model is held now, in the order of making: also rows the instance was asked about that
    // are not among its built-in ones.
    QList<ResourceKind> madeKinds() const;
    // The models made so far stop following their folders: the instance's folder went.
    void stopWatching();
    // Deletes the models in the reverse order of their making.
    void clear();

private:
    MinecraftInstance* const m_instance;
    const Net::Context& m_net;
    const ModPlatform::PlatformRegistry* const m_platforms;
    // The client of a registered platform, made when a model first asks for it; the set outlives its models.
    const ResourceAPI* client(ModPlatform::ResourceProvider provider);
    std::map<ModPlatform::ResourceProvider, std::shared_ptr<const ResourceAPI>> m_clients;
    struct Held
    {
        ResourceKind kind;
        // The folder it was made over.
        QString folder;
        std::unique_ptr<ResourceFolderModel> model;
        // The context of the connections to the kind's settings; they end with it.
        std::unique_ptr<QObject> settingsWatch;
    };
    // Whether the kind's settings still ask for that model.
    bool isCurrent(const Held& held) const;
    void dropIfStale(const QString& kindId);

    std::vector<Held> m_models;
};
