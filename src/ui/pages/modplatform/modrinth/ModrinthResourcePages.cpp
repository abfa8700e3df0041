#include "ModrinthResourcePages.h"

#include "minecraft/MinecraftInstance.h"
#include "modplatform/modrinth/ModrinthAPI.h"
#include "ui/resourcedownload/DataPackResourceModel.h"
#include "ui/resourcedownload/ModModel.h"
#include "ui/resourcedownload/ShaderPackResourceModel.h"
#include "ui/resourcedownload/TexturePackResourceModel.h"

namespace ResourceDownload {

ModrinthModPage::ModrinthModPage(ResourceDownloadDialog* dialog,
                                 BaseInstance& instance,
                                 const ResourceDownloadServices& services)
    : ModPage(dialog, instance, services)
{
    setSearchModel(new ModModel(instance, new ModrinthAPI(*services.net), "Modrinth", "ModrinthPacks", *services.net));
}

std::unique_ptr<ModFilterWidget> ModrinthModPage::createFilterWidget()
{
    return ModFilterWidget::create(dynamic_cast<MinecraftInstance*>(&m_instance), true, m_services.metadata);
}

void ModrinthModPage::prepareProviderCategories()
{
    auto [task, response] = ModrinthAPI::getModCategories(*m_services.net);
    m_categoriesTask = task;
    if (!task)
        return;
    // The page is the context: a reply after the page is gone reaches nothing.
    connect(task.get(), &Task::succeeded, this, [this, reply = response] {
        if (auto* widget = filterWidget())
            widget->setCategories(ModrinthAPI::loadModCategories(*reply));
    });
    task->start();
}

ModrinthResourcePackPage::ModrinthResourcePackPage(ResourceDownloadDialog* dialog,
                                                   BaseInstance& instance,
                                                   const ResourceDownloadServices& services)
    : ResourcePackResourcePage(dialog, instance, services)
{
    setSearchModel(new ResourcePackResourceModel(instance, new ModrinthAPI(*services.net), "Modrinth", "ModrinthPacks",
                                                 *services.net));
}

ModrinthTexturePackPage::ModrinthTexturePackPage(ResourceDownloadDialog* dialog,
                                                 BaseInstance& instance,
                                                 const ResourceDownloadServices& services)
    : TexturePackResourcePage(dialog, instance, services)
{
    setSearchModel(new TexturePackResourceModel(instance, new ModrinthAPI(*services.net), "Modrinth", "ModrinthPacks",
                                                *services.net, services.metadata));
}

ModrinthShaderPackPage::ModrinthShaderPackPage(ResourceDownloadDialog* dialog,
                                               BaseInstance& instance,
                                               const ResourceDownloadServices& services)
    : ShaderPackResourcePage(dialog, instance, services)
{
    setSearchModel(new ShaderPackResourceModel(instance, new ModrinthAPI(*services.net), "Modrinth", "ModrinthPacks",
                                               *services.net));
}

ModrinthDataPackPage::ModrinthDataPackPage(ResourceDownloadDialog* dialog,
                                           BaseInstance& instance,
                                           const ResourceDownloadServices& services)
    : DataPackResourcePage(dialog, instance, services)
{
    setSearchModel(new DataPackResourceModel(instance, new ModrinthAPI(*services.net), "Modrinth", "ModrinthPacks",
                                             *services.net));
}

}  // namespace ResourceDownload
