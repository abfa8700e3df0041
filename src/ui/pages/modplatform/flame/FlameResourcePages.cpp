#include "FlameResourcePages.h"

#include "minecraft/MinecraftInstance.h"
#include "modplatform/flame/FlameAPI.h"
#include "ui/resourcedownload/DataPackResourceModel.h"
#include "ui/resourcedownload/FlameTexturePackModel.h"
#include "ui/resourcedownload/ModModel.h"
#include "ui/resourcedownload/ShaderPackResourceModel.h"

namespace ResourceDownload {

namespace {
// The target of a relative CurseForge redirect link, or the link itself.
QUrl unwrapFlameRedirect(const QUrl& url)
{
    const QString query = url.query(QUrl::FullyDecoded);
    if (!url.scheme().isEmpty() || !query.startsWith("remoteUrl="))
        return url;
    const QByteArray target = QByteArray::fromPercentEncoding(query.mid(10).toUtf8());
    return QUrl(QString::fromUtf8(target), QUrl::TolerantMode);
}
}  // namespace

FlameModPage::FlameModPage(ResourceDownloadDialog* dialog,
                           BaseInstance& instance,
                           const ResourceDownloadServices& services)
    : ModPage(dialog, instance, services)
{
    setSearchModel(new ModModel(instance, new FlameAPI(*services.net), "Flame", "FlameMods", *services.net));
}

std::unique_ptr<ModFilterWidget> FlameModPage::createFilterWidget()
{
    return ModFilterWidget::create(dynamic_cast<MinecraftInstance*>(&m_instance), false, m_services.metadata);
}

void FlameModPage::prepareProviderCategories()
{
    auto [task, response] = FlameAPI::getModCategories(*m_services.net);
    m_categoriesTask = task;
    if (!task)
        return;
    // The page is the context: a reply after the page is gone reaches nothing.
    connect(task.get(), &Task::succeeded, this, [this, reply = response] {
        if (auto* widget = filterWidget())
            widget->setCategories(FlameAPI::loadModCategories(*reply));
    });
    task->start();
}

void FlameModPage::openUrl(const QUrl& url)
{
    ModPage::openUrl(unwrapFlameRedirect(url));
}

FlameResourcePackPage::FlameResourcePackPage(ResourceDownloadDialog* dialog,
                                             BaseInstance& instance,
                                             const ResourceDownloadServices& services)
    : ResourcePackResourcePage(dialog, instance, services)
{
    setSearchModel(
        new ResourcePackResourceModel(instance, new FlameAPI(*services.net), "Flame", "FlameMods", *services.net));
}

void FlameResourcePackPage::openUrl(const QUrl& url)
{
    ResourcePackResourcePage::openUrl(unwrapFlameRedirect(url));
}

FlameTexturePackPage::FlameTexturePackPage(ResourceDownloadDialog* dialog,
                                           BaseInstance& instance,
                                           const ResourceDownloadServices& services)
    : TexturePackResourcePage(dialog, instance, services)
{
    setSearchModel(new FlameTexturePackModel(instance, *services.net, services.metadata));
}

void FlameTexturePackPage::openUrl(const QUrl& url)
{
    TexturePackResourcePage::openUrl(unwrapFlameRedirect(url));
}

FlameShaderPackPage::FlameShaderPackPage(ResourceDownloadDialog* dialog,
                                         BaseInstance& instance,
                                         const ResourceDownloadServices& services)
    : ShaderPackResourcePage(dialog, instance, services)
{
    setSearchModel(
        new ShaderPackResourceModel(instance, new FlameAPI(*services.net), "Flame", "FlameMods", *services.net));
}

void FlameShaderPackPage::openUrl(const QUrl& url)
{
    ShaderPackResourcePage::openUrl(unwrapFlameRedirect(url));
}

FlameDataPackPage::FlameDataPackPage(ResourceDownloadDialog* dialog,
                                     BaseInstance& instance,
                                     const ResourceDownloadServices& services)
    : DataPackResourcePage(dialog, instance, services)
{
    setSearchModel(
        new DataPackResourceModel(instance, new FlameAPI(*services.net), "Flame", "FlameMods", *services.net));
}

void FlameDataPackPage::openUrl(const QUrl& url)
{
    DataPackResourcePage::openUrl(unwrapFlameRedirect(url));
}

}  // namespace ResourceDownload
