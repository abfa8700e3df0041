/*
 * Runs searches for one kind of pack on one platform: the constructor installs a KindResourceModel
 * built from both, and each triggered search goes to that model with the page's current term and
 * sort choice.
 */
#include "PlatformResourcePage.h"

#include "KindResourceModel.h"
#include "ModPage.h"

namespace ResourceDownload {

PlatformResourcePage::PlatformResourcePage(ResourceDownloadDialog* dialog,
                                           BaseInstance& instance,
                                           const ResourceDownloadServices& services,
                                           const ResourceKind& kind,
                                           std::shared_ptr<const ModPlatform::Platform> platform)
    : ResourcePage(dialog, instance, services), m_kind(kind), m_platform(std::move(platform))
{
    setSearchModel(new KindResourceModel(kind, instance, m_platform->createClient(*services.net),
                                         m_platform->debugName(), m_platform->metaEntryBase(), *services.net,
                                         services.metadata, m_platform->searchesOneGameVersion()));
    followModel();
}

void PlatformResourcePage::triggerSearch()
{
    // The flag is inverted: a kind that keeps its current row passes false here.
    clearShownProject(!m_kind.download.keepsCurrentRow);
    // The unchecked cast relies on the constructor having installed a KindResourceModel; another
    // model type here would be undefined behaviour.
    static_cast<KindResourceModel*>(m_searchModel)->searchWithTerm(getSearchTerm(), chosenSortIndex());
    watchSearch();
}

QMap<QString, QString> PlatformResourcePage::urlHandlers() const
{
    // Built from the whole registry, not from m_platform alone; services.platforms must not be
    // null here.
    return projectLinkPatterns(*m_services.platforms, m_kind.download.searchType);
}

void PlatformResourcePage::openUrl(const QUrl& url)
{
    ResourcePage::openUrl(m_platform->followedLink(url));
}

}  // namespace ResourceDownload
