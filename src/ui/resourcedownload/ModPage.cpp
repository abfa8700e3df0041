/*
 * Ties a mod page to its filter widget and search model. create() installs the widget first and
 * then gives its record to the model; from then on each filterChanged signal runs triggerSearch().
 * Provider categories are fetched when the page is first opened, or when a widget is replaced
 * after that.
 */
#include "ModPage.h"

#include <QPushButton>
#include <QSplitter>

#include "ModModel.h"
#include "modplatform/PlatformRegistry.h"
#include "resources/ResourceKinds.h"
#include "ui_ResourcePage.h"

namespace ResourceDownload {

QMap<QString, QString> projectLinkPatterns(const ModPlatform::PlatformRegistry& platforms,
                                           ModPlatform::ResourceType type)
{
    QMap<QString, QString> patterns;
    for (const auto& platform : platforms.all()) {
        // A pattern given by two platforms ends up with the later one, as insert() replaces the
        // value.
        for (const QString& pattern : platform->projectLinkPatterns(type))
            patterns.insert(pattern, QString::fromLatin1(platform->id()));
    }
    return patterns;
}

ModPage::ModPage(ResourceDownloadDialog* dialog, BaseInstance& instance, const ResourceDownloadServices& services)
    : ResourcePage(dialog, instance, services)
{
    connect(m_ui->resourceFilterButton, &QPushButton::clicked, this, &ModPage::filterMods);
}

ModPage::~ModPage() = default;

void ModPage::setFilterWidget(std::unique_ptr<ModFilterWidget>& widget)
{
    if (m_activeFilterWidget)
        disconnect(m_activeFilterWidget.get(), nullptr, this, nullptr);
    QWidget* placeholder = m_ui->splitter->replaceWidget(0, widget.get());
    // At first the replaced widget is the form's placeholder, which is deleted here. Later it is
    // the previous filter widget, which m_activeFilterWidget still owns and the swap below hands
    // to the caller.
    if (placeholder != m_activeFilterWidget.get())
        delete placeholder;
    m_ui->filterWidget = widget.get();
    m_activeFilterWidget.swap(widget);
    m_filter = m_activeFilterWidget->getFilter();
    connect(m_activeFilterWidget.get(), &ModFilterWidget::filterChanged, this, &ModPage::triggerSearch);
    if (m_wasOpened)
        prepareProviderCategories();
}

void ModPage::openedImpl()
{
    // A platform the player never looks at is not asked for its categories.
    if (!m_wasOpened) {
        m_wasOpened = true;
        prepareProviderCategories();
    }
    ResourcePage::openedImpl();
}

void ModPage::installFilterOnModel()
{
    // The cast is unchecked: the page class must have set a ModModel in its constructor.
    static_cast<ModModel*>(m_searchModel)->setFilter(m_filter);
}

void ModPage::filterMods()
{
    if (m_activeFilterWidget)
        m_activeFilterWidget->setVisible(m_activeFilterWidget->isHidden());
}

void ModPage::triggerSearch()
{
    bool changed = false;
    if (m_activeFilterWidget) {
        // Must be read before getFilter(), which clears the mark; otherwise a filter change alone
        // would start no search.
        changed = m_activeFilterWidget->changed();
        m_filter = m_activeFilterWidget->getFilter();
    }
    clearShownProject();
    static_cast<ModModel*>(m_searchModel)->searchWithTerm(getSearchTerm(), chosenSortIndex(), changed);
    watchSearch();
}

QMap<QString, QString> ModPage::urlHandlers() const
{
    return projectLinkPatterns(*m_services.platforms, ResourceKinds::mods().download.searchType);
}

}  // namespace ResourceDownload
