#include "ResourceFolderSet.h"

#include <QDir>

#include "minecraft/MinecraftInstance.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/ResourceAPI.h"
#include "resources/KindFolderModel.h"
#include "resources/ResourceFolderModel.h"
#include "resources/ResourceKind.h"

ResourceFolderSet::ResourceFolderSet(MinecraftInstance* instance,
                                     const Net::Context& net,
                                     const ModPlatform::PlatformRegistry* platforms)
    : m_instance(instance), m_net(net), m_platforms(platforms)
{}

ResourceFolderSet::~ResourceFolderSet()
{
    clear();
}

ResourceFolderModel* ResourceFolderSet::model(const ResourceKind& kind)
{
    if (kind.ownList)
        return nullptr;
    for (const auto& [id, model] : m_models) {
        if (id == kind.id)
            return model.get();
    }
    if (!kind.enabledSetting.isEmpty() && !m_instance->settings()->get(kind.enabledSetting).toBool())
        return nullptr;
    const SettingsObject* global = m_instance->globalSettings();
    const bool indexed = !(global && global->get("ModMetadataDisabled").toBool());
    const QString folder = m_instance->kindFolder(kind);
    std::unique_ptr<ResourceFolderModel> model(
        kind.createModel ? kind.createModel(folder, m_instance, indexed, kind.createFolder)
                         : new KindFolderModel(kind, QDir(folder), m_instance, indexed, kind.createFolder));
    const auto flame = m_platforms ? m_platforms->find(ModPlatform::ResourceProvider::FLAME) : nullptr;
    if (!m_flameApi && flame)
        m_flameApi = flame->createClient(m_net);
    model->setFlameApi(m_flameApi.get());
    model->setPlatforms(m_platforms);
    m_models.emplace_back(kind.id, std::move(model));
    return m_models.back().second.get();
}

void ResourceFolderSet::drop(const QString& kindId)
{
    for (auto it = m_models.begin(); it != m_models.end(); ++it) {
        if (it->first == kindId) {
            it->second.release()->deleteLater();
            m_models.erase(it);
            return;
        }
    }
}

void ResourceFolderSet::clear()
{
    while (!m_models.empty())
        m_models.pop_back();
}
