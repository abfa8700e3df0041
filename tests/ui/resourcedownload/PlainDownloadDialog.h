/*
 * Supplies the smallest concrete page and dialog on top of the shared download classes, with a
 * setup object that owns the loopback platform, the instance and the services. A dialog is given
 * references into that setup and creates one page per requested id, and each page creates its own
 * search model. Signals of the model drive the page, and triggerSearch() leads back from the page
 * to the model. The setup therefore has to outlive the dialog.
 */
#pragma once

#include <QIcon>

#include "FixtureSettings.h"
#include "ResourceDownloadFixture.h"
#include "modplatform/PlatformRegistry.h"
#include "ui/resourcedownload/ResourceDownloadDialog.h"
#include "ui/resourcedownload/ResourcePage.h"

class BaseInstance;

// A platform page of the plainest kind on the loopback Modrinth; its project links are "modrinth.test/mod/<slug>".
class PlainResourcePage final : public ResourceDownload::ResourcePage
{
    Q_OBJECT
public:
    PlainResourcePage(ResourceDownload::ResourceDownloadDialog* dialog,
                      BaseInstance& instance,
                      const ResourceDownloadServices& services,
                      const QString& id)
        : ResourcePage(dialog, instance, services), m_id(id)
    {
        // services.net is dereferenced here, so it must be set before a page is made.
        auto* model = new PlainResourceModel(*services.net);
        setSearchModel(model);
        // These connections carry results back to the page: a loaded version list, loaded project
        // details and a reset of the hits.
        connect(model, &ResourceDownload::ResourceModel::versionListUpdated, this, &ResourcePage::versionListUpdated);
        connect(model, &ResourceDownload::ResourceModel::projectInfoUpdated, this, &ResourcePage::updateUi);
        connect(model, &QAbstractItemModel::modelReset, this, &ResourcePage::modelReset);
    }

    QString id() const override { return m_id; }
    QString displayName() const override { return m_id; }
    QIcon icon() const override { return {}; }
    QString metaEntryBase() const override { return "ModrinthPacks"; }
    QString debugName() const override { return "Plain"; }
    bool supportsFiltering() const override { return false; }
    // Each key is a pattern for an address without its scheme, each value the id of the page to
    // open, and the first capture is the slug. "modrinth.test/mod/foo/" yields "foo";
    // "modrinth.test/mod/foo/bar" does not match, as a slug holds no slash.
    QMap<QString, QString> urlHandlers() const override { return {{"^modrinth\\.test/mod/([^/]+)/?$", "modrinth"}}; }
    void triggerSearch() override
    {
        // The shown project is cleared before the search can replace the rows it came from.
        // watchSearch() comes last, after searchWithTerm() has had its chance to start a search.
        clearShownProject();
        plainModel()->searchWithTerm(getSearchTerm(), chosenSortIndex());
        watchSearch();
    }

    // The unchecked cast relies on the constructor having set a PlainResourceModel as the page's
    // model.
    PlainResourceModel* plainModel() const { return static_cast<PlainResourceModel*>(model()); }

private:
    QString m_id;
};

// A download dialog with one plain page per given id.
class PlainDownloadDialog final : public ResourceDownload::ResourceDownloadDialog
{
    Q_OBJECT
public:
    PlainDownloadDialog(QWidget* parent,
                        ResourceFolderModel* folder,
                        BaseInstance& instance,
                        const ResourceDownloadServices& services,
                        const QStringList& pageIds,
                        const QString& geometryKey = {},
                        bool suppressInitialSearch = false)
        : ResourceDownloadDialog(parent, folder, services.settings, suppressInitialSearch)
        , m_instance(instance)
        , m_services(services)
        , m_pageIds(pageIds)
        , m_geometryKey(geometryKey)
    {
        // These steps run here and not in the base class: while a base constructor runs, virtual
        // calls do not reach overrides such as getPages(), and m_pageIds is not yet set.
        setWindowTitle(dialogTitle());
        initializeContainer();
        connectButtons();
        restoreGeometryFromSettings();
    }

    QString resourcesString() const override { return "things"; }
    QString geometrySaveKey() const override { return m_geometryKey; }
    QList<BasePage*> getPages() override
    {
        QList<BasePage*> pages;
        for (const QString& id : m_pageIds) {
            auto* page = new PlainResourcePage(this, m_instance, m_services, id);
            // Passed on before the page is handed over, so it is in place when the page is first
            // opened.
            page->setSuppressInitialSearch(suppressInitialSearch());
            pages.append(page);
        }
        return pages;
    }

protected:
    // Requires services.platforms to be set; it is dereferenced without a check.
    const ModPlatform::PlatformRegistry& platforms() const override { return *m_services.platforms; }

private:
    // Held by reference, so the instance has to outlive the dialog.
    BaseInstance& m_instance;
    // A copy of the struct, but the settings, network and platforms it points to still belong to
    // the caller.
    ResourceDownloadServices m_services;
    QStringList m_pageIds;
    QString m_geometryKey;
};

#include "InstanceFixture.h"
#include "TestInstanceBase.h"
#include "ui/resourcedownload/ResourceDownloadServices.h"

class DownloadTestInstance final : public TestInstanceBase
{
public:
    DownloadTestInstance(SettingsObject* global, std::unique_ptr<SettingsObject> settings, const QString& root)
        : TestInstanceBase(global, std::move(settings), root)
    {}
};

// The loopback Modrinth, an instance and the services a dialog is built with.
class PlainDialogSetup
{
public:
    PlainDialogSetup()
    {
        const QString root = m_instances.makeInstance("inst");
        instance = std::make_unique<DownloadTestInstance>(m_instances.globalSettings(),
                                                          fixtureSettings(root + "/instance.cfg"), root);
        // The services point at members of this object, so it can't go away before a dialog that
        // uses them.
        services.settings = &fixture.settings();
        services.net = &fixture.net();
        services.platforms = &platforms;
        parent.resize(1000, 600);
    }

    const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
    ResourceDownloadFixture fixture;
    std::unique_ptr<DownloadTestInstance> instance;
    ResourceDownloadServices services;
    // Declared after the instance, the fixture and the platforms, so dialogs still owned by this
    // parent are destroyed before those.
    QWidget parent;

private:
    InstanceFixture m_instances;
};
