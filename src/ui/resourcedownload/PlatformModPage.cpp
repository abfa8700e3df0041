/*
 * Fits the generic mod page to one platform: the constructor builds the search model around a
 * client the platform creates, and the filter, category and link hooks ask the same platform
 * object. Categories arrive asynchronously and go to the filter widget once the reply is in.
 */
#include "PlatformModPage.h"

#include "minecraft/MinecraftInstance.h"
#include "modplatform/ResourceAPI.h"
#include "ui/resourcedownload/ModModel.h"

namespace ResourceDownload {

PlatformModPage::PlatformModPage(ResourceDownloadDialog* dialog,
                                 BaseInstance& instance,
                                 const ResourceDownloadServices& services,
                                 std::shared_ptr<const ModPlatform::Platform> platform)
    : ModPage(dialog, instance, services), m_platform(std::move(platform))
{
    // Reads m_platform, because the platform argument has already been moved from in the
    // initializer list.
    setSearchModel(new ModModel(instance, m_platform->createClient(*services.net), m_platform->debugName(),
                                m_platform->metaEntryBase(), *services.net));
}

std::unique_ptr<ModFilterWidget> PlatformModPage::createFilterWidget()
{
    return ModFilterWidget::create(dynamic_cast<MinecraftInstance*>(&m_instance), m_platform->extendedModFilter(),
                                   m_services.metadata);
}

void PlatformModPage::prepareProviderCategories()
{
    auto [task, response] = m_platform->modCategories(*m_services.net);
    // The member keeps the request alive after this method returns.
    m_categoriesTask = task;
    if (!task)
        return;
    // The page is the context: a reply after the page is gone reaches nothing.
    connect(task.get(), &Task::succeeded, this, [this, reply = response] {
        // If there is no filter widget when the reply arrives, the reply is dropped.
        if (auto* widget = filterWidget())
            widget->setCategories(m_platform->readModCategories(*reply));
    });
    task->start();
}

void PlatformModPage::openUrl(const QUrl& url)
{
    ModPage::openUrl(m_platform->followedLink(url));
}

}  // namespace ResourceDownload
