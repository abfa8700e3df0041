/*
 * Makes the resource folder models of a game instance on demand and keeps each one while its
 * kind's settings still ask for it. model() hands out the held model or builds a new one, and
 * connects to the settings that decide whether it stays valid. A change of those settings comes
 * back through dropIfStale(), which checks the entry with isCurrent() and passes a stale one to
 * drop(). The platform clients are kept per provider and shared by the models.
 */
#include "ResourceFolderSet.h"

#include <QDir>

#include "minecraft/MinecraftInstance.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/ResourceAPI.h"
#include "resources/KindFolderModel.h"
#include "resources/ResourceFolderModel.h"
#include "resources/ResourceKind.h"
#include "settings/Setting.h"
#include "settings/SettingsObject.h"
#include "tasks/Retirement.h"

ResourceFolderSet::ResourceFolderSet(MinecraftInstance* instance,
                                     const Net::Context& net,
                                     const ModPlatform::PlatformRegistry* platforms)
    : m_instance(instance), m_net(net), m_platforms(platforms)
{}

ResourceFolderSet::~ResourceFolderSet()
{
    // A vector promises no order for destroying its elements, so the order clear() keeps has to be
    // asked for here.
    clear();
}

ResourceFolderModel* ResourceFolderSet::model(const ResourceKind& kind)
{
    if (kind.ownList)
        return nullptr;
    for (const Held& held : m_models) {
        if (held.kind.id != kind.id)
            continue;
        if (isCurrent(held))
            return held.model.get();
        // This erases from the list being walked, so `held` is gone afterwards and the loop must
        // end at once.
        drop(kind.id);
        break;
    }
    if (!kind.enabledSetting.isEmpty() && !m_instance->settings()->get(kind.enabledSetting).toBool())
        return nullptr;
    const SettingsObject* global = m_instance->globalSettings();
    // Without global settings the models are made as indexed ones.
    const bool indexed = !(global && global->get("ModMetadataDisabled").toBool());
    const QString folder = m_instance->kindFolder(kind);
    std::unique_ptr<ResourceFolderModel> model(
        kind.createModel ? kind.createModel(folder, m_instance, indexed, kind.createFolder)
                         : new KindFolderModel(kind, QDir(folder), m_instance, indexed, kind.createFolder));
    model->setClients([this](ModPlatform::ResourceProvider provider) { return client(provider); });
    model->setPlatforms(m_platforms);
    // Whoever hears of the change first, this or a page that asks for the model again, finds the model of the
    // new settings.
    auto watch = std::make_unique<QObject>();
    for (const QString& name : {kind.enabledSetting, kind.folderSetting}) {
        const SettingPtr setting = name.isEmpty() ? nullptr : m_instance->settings()->getSetting(name);
        if (setting)
            QObject::connect(setting.get(), &Setting::SettingChanged, watch.get(),
                             [this, id = kind.id] { dropIfStale(id); });
    }
    m_models.push_back({kind, folder, std::move(model), std::move(watch)});
    // The pointer stays good when the vector grows: only the owning pointer moves, not the model.
    return m_models.back().model.get();
}

const ResourceAPI* ResourceFolderSet::client(ModPlatform::ResourceProvider provider)
{
    if (const auto made = m_clients.find(provider); made != m_clients.end())
        return made->second.get();
    const auto platform = m_platforms ? m_platforms->find(provider) : nullptr;
    // A missing platform is not remembered, so a later request looks it up again.
    if (!platform)
        return nullptr;
    return m_clients.emplace(provider, platform->createClient(m_net)).first->second.get();
}

bool ResourceFolderSet::isCurrent(const Held& held) const
{
    const ResourceKind& kind = held.kind;
    if (!kind.enabledSetting.isEmpty() && !m_instance->settings()->get(kind.enabledSetting).toBool())
        return false;
    // Paths are compared, not setting values: a folder setting changed from unset to the kind's
    // default folder gives the same path and keeps the model.
    return m_instance->kindFolder(kind) == held.folder;
}

void ResourceFolderSet::dropIfStale(const QString& kindId)
{
    for (const Held& held : m_models) {
        if (held.kind.id == kindId) {
            if (!isCurrent(held))
                drop(kindId);
            return;
        }
    }
}

void ResourceFolderSet::drop(const QString& kindId)
{
    for (auto it = m_models.begin(); it != m_models.end(); ++it) {
        if (it->kind.id == kindId) {
            // The watch may be the context of the change that asked for this, and pages over the model may be
            // waiting on a question.
            Retirement::retire(it->settingsWatch.release());
            Retirement::retire(it->model.release());
            // Both pointers were released above, so erasing the entry deletes neither object.
            m_models.erase(it);
            return;
        }
    }
}

void ResourceFolderSet::stopWatching()
{
    for (const Held& held : m_models)
        held.model->stopWatching();
}

QList<ResourceKind> ResourceFolderSet::madeKinds() const
{
    QList<ResourceKind> kinds;
    for (const Held& held : m_models)
        kinds.append(held.kind);
    return kinds;
}

void ResourceFolderSet::clear()
{
    // Unlike drop(), this deletes at once. Within an entry the watch goes before the model, as
    // members are destroyed in reverse order.
    while (!m_models.empty())
        m_models.pop_back();
}
