#pragma once

#include <QList>
#include <QTabWidget>
#include <memory>

#include "modplatform/ModIndex.h"
#include "tasks/Task.h"
#include "util/Version.h"

class MinecraftInstance;
class VersionBasicModel;
class VersionProxyModel;
namespace Meta {
class Context;
class VersionList;
}  // namespace Meta
namespace Ui {
class ModFilterWidget;
}

// The filter panel beside the results of the mod and modpack browsers. It edits one filter record, shared
// with its page (and the page's mod model), and says when it changed; the page decides when to search.
// The extended form picks several game versions and offers more loaders, the environment and open source;
// the basic form picks one game version. Without an instance there is no hide-installed box or environment.
class ModFilterWidget final : public QTabWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModFilterWidget)
public:
    struct Filter
    {
        std::vector<Version> versions;
        QList<ModPlatform::IndexedVersionType> releases;
        ModPlatform::ModLoaderTypes loaders;
        ModPlatform::Side side = ModPlatform::Side::NoSide;
        bool hideInstalled = false;
        QStringList categoryIds;
        bool openSource = false;

        // True without chosen game versions, or when the list names one of them exactly.
        bool checkMcVersions(QStringList gameVersions) const;
        // The loader, release type and game version tests of a modpack browser.
        bool checkModpackFilters(const ModPlatform::IndexedVersion& version) const;
    };

    // `metadata` (may be null) serves the game version list.
    static std::unique_ptr<ModFilterWidget> create(MinecraftInstance* instance, bool extended, Meta::Context* metadata);
    ~ModFilterWidget() override;

    // The shared record; clears the changed mark.
    std::shared_ptr<Filter> getFilter();
    // Whether a control changed the filter since getFilter() was last called.
    bool changed() const { return m_changed; }

signals:
    void filterChanged();

public slots:
    void setCategories(const QList<ModPlatform::Category>& categories);

private slots:
    void onVersionFilterChanged(int);
    void onVersionFilterTextChanged(const QString& text);
    void onLoadersFilterChanged();
    void onSideFilterChanged();
    void onHideInstalledFilterChanged();
    void onShowAllVersionsChanged();
    void onOpenSourceFilterChanged();
    void onReleaseFilterChanged();
    void onShowMoreClicked();

private:
    ModFilterWidget(MinecraftInstance* instance, bool extended, Meta::Context* metadata);

    void loadVersionList(Meta::Context* metadata);
    void prepareBasicFilter();
    // Checks or selects the instance's game version in the version boxes, without reporting a change.
    void showInstanceVersion();
    void report(bool differs);

    Ui::ModFilterWidget* ui;
    MinecraftInstance* m_instance;
    std::shared_ptr<Filter> m_filter;
    bool m_changed = false;
    bool m_extended;
    VersionProxyModel* m_versionsProxy;
    VersionBasicModel* m_versionModel;
    std::shared_ptr<Meta::VersionList> m_versionList;
    Task::Ptr m_versionLoad;
    QString m_instanceVersion;
    bool m_versionRowsChanging = false;
    QList<ModPlatform::Category> m_categories;
};
