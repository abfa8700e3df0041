#pragma once

#include <QHash>
#include <QMap>
#include <QStringList>
#include <memory>

#include "ModFilterWidget.h"
#include "ResourcePage.h"
#include "modplatform/ResourceType.h"

namespace ModPlatform {
class PlatformRegistry;
}  // namespace ModPlatform

namespace ResourceDownload {

// Anchored patterns of the platforms' pages of projects of this type, each to its platform's page id.
QMap<QString, QString> projectLinkPatterns(const ModPlatform::PlatformRegistry& platforms,
                                           ModPlatform::ResourceType type);

// The mod pages: searches follow the filter widget, which the page shows beside its results on demand.
class ModPage : public ResourcePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModPage)
public:
    // A platform page of class T with its filter widget installed and its model following it.
    template <typename T, typename... Extra>
    static T* create(ResourceDownloadDialog* dialog,
                     BaseInstance& instance,
                     const ResourceDownloadServices& services,
                     Extra&&... extra)
    {
        auto* page = new T(dialog, instance, services, std::forward<Extra>(extra)...);
        auto widget = page->createFilterWidget();
        page->setFilterWidget(widget);
        page->installFilterOnModel();
        page->followModel();
        return page;
    }
    ~ModPage() override;

    QString resourcesString() const override { return tr("mods"); }
    QString resourceString() const override { return tr("mod"); }
    bool supportsFiltering() const override { return true; }
    void openedImpl() override;

    virtual std::unique_ptr<ModFilterWidget> createFilterWidget() = 0;
    // Fetches the platform's mod categories into the filter widget.
    virtual void prepareProviderCategories() {}
    // Takes the widget over; `widget` receives the one the page held before, normally none.
    void setFilterWidget(std::unique_ptr<ModFilterWidget>& widget);
    ModFilterWidget* filterWidget() const { return m_activeFilterWidget.get(); }

public slots:
    virtual void filterMods();
    void triggerSearch() override;
    QMap<QString, QString> urlHandlers() const override;

protected:
    ModPage(ResourceDownloadDialog* dialog, BaseInstance& instance, const ResourceDownloadServices& services);

private:
    void installFilterOnModel();

    std::unique_ptr<ModFilterWidget> m_activeFilterWidget;
    std::shared_ptr<ModFilterWidget::Filter> m_filter;
    bool m_wasOpened = false;
};

}  // namespace ResourceDownload
