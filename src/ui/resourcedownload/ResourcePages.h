/*
 * Gives the download pages for the different kinds of resource their shared wording, filtering
 * flag and construction steps, leaving the platform-specific parts to a class T derived from them.
 * The static create<T>() functions let the constructor finish first and only then call
 * followModel(); for mod pages a filter widget is installed in between. Texture pack pages reuse
 * the resource pack page and change little but the names shown, while shader and data pack pages
 * stand beside it.
 */
#pragma once

#include <memory>

#include "ModFilterWidget.h"
#include "ResourcePage.h"

namespace ResourceDownload {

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
        // createFilterWidget() is pure virtual here, so the ModPage constructor could not call it:
        // T's override is reachable only once T is fully built. That is why this set-up lives in a
        // factory, and a page made with plain new would lack its filter.
        auto* page = new T(dialog, instance, services, std::forward<Extra>(extra)...);
        auto widget = page->createFilterWidget();
        // Needs a named variable, since setFilterWidget() takes a non-const reference and hands
        // the earlier widget back through it; whatever comes back is destroyed when create()
        // returns.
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
    // Borrowed pointer: the page keeps ownership, and the result is null until setFilterWidget()
    // has run.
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
    // Shared ownership, so a holder of another copy can keep the filter alive after the page is
    // gone.
    std::shared_ptr<ModFilterWidget::Filter> m_filter;
    bool m_wasOpened = false;
};

class ResourcePackResourcePage : public ResourcePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResourcePackResourcePage)
public:
    template <typename T>
    static T* create(ResourceDownloadDialog* dialog, BaseInstance& instance, const ResourceDownloadServices& services)
    {
        // There is no filter step, in line with supportsFiltering() being false. followModel() is
        // called on the finished object, so any virtual function it reaches resolves to T's
        // version.
        auto* page = new T(dialog, instance, services);
        page->followModel();
        return page;
    }

    QString resourcesString() const override { return tr("resource packs"); }
    QString resourceString() const override { return tr("resource pack"); }
    bool supportsFiltering() const override { return false; }
    QString helpPage() const override { return "resourcepack-platform"; }

public slots:
    void triggerSearch() override;
    QMap<QString, QString> urlHandlers() const override;

protected:
    ResourcePackResourcePage(ResourceDownloadDialog* dialog,
                             BaseInstance& instance,
                             const ResourceDownloadServices& services);
};

// Inherits the search, URL handlers, help page and filtering flag of the resource pack page; a
// change to those changes this page too.
class TexturePackResourcePage : public ResourcePackResourcePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TexturePackResourcePage)
public:
    template <typename T>
    static T* create(ResourceDownloadDialog* dialog, BaseInstance& instance, const ResourceDownloadServices& services)
    {
        // The qualified name matters: an unqualified create<T>() would find this same function and
        // recurse without end.
        return ResourcePackResourcePage::create<T>(dialog, instance, services);
    }

    QString resourcesString() const override { return tr("texture packs"); }
    QString resourceString() const override { return tr("texture pack"); }

protected:
    using ResourcePackResourcePage::ResourcePackResourcePage;
};

class ShaderPackResourcePage : public ResourcePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShaderPackResourcePage)
public:
    template <typename T>
    static T* create(ResourceDownloadDialog* dialog, BaseInstance& instance, const ResourceDownloadServices& services)
    {
        auto* page = new T(dialog, instance, services);
        page->followModel();
        return page;
    }

    QString resourcesString() const override { return tr("shader packs"); }
    QString resourceString() const override { return tr("shader pack"); }
    bool supportsFiltering() const override { return false; }
    QString helpPage() const override { return "shaderpack-platform"; }

public slots:
    void triggerSearch() override;
    QMap<QString, QString> urlHandlers() const override;

protected:
    ShaderPackResourcePage(ResourceDownloadDialog* dialog,
                           BaseInstance& instance,
                           const ResourceDownloadServices& services);
};

// Has no helpPage() of its own, unlike the resource and shader pack pages, so the inherited one
// applies.
class DataPackResourcePage : public ResourcePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataPackResourcePage)
public:
    template <typename T>
    static T* create(ResourceDownloadDialog* dialog, BaseInstance& instance, const ResourceDownloadServices& services)
    {
        auto* page = new T(dialog, instance, services);
        page->followModel();
        return page;
    }

    QString resourcesString() const override { return tr("data packs"); }
    QString resourceString() const override { return tr("data pack"); }
    bool supportsFiltering() const override { return false; }

public slots:
    void triggerSearch() override;
    // The resource-pack paths and the platforms' data-pack paths.
    QMap<QString, QString> urlHandlers() const override;

protected:
    DataPackResourcePage(ResourceDownloadDialog* dialog,
                         BaseInstance& instance,
                         const ResourceDownloadServices& services);
};

}  // namespace ResourceDownload
