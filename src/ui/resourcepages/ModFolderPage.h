#pragma once

#include "ui/resourcedownload/ResourceDownloadServices.h"
#include "ui/resourcepages/ExternalResourcesPage.h"

class ModFolderModel;

// The instance page of the loader mods. Removing a mod first offers to disable the mods that require it.
class ModFolderPage : public ExternalResourcesPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModFolderPage)
public:
    // Without services the page offers no downloads.
    ModFolderPage(BaseInstance* instance,
                  ModFolderModel* model,
                  const ResourceDownloadServices* services = nullptr,
                  QWidget* parent = nullptr);

    QString id() const override { return "mods"; }
    QString displayName() const override;
    QIcon icon() const override { return QIcon::fromTheme("loadermods"); }
    QString helpPage() const override { return "Loader-mods"; }
    bool shouldDisplay() const override { return true; }

    // True when the calling operation must stop: no loader, and none was installed when asked.
    bool handleNoModLoader();

public Q_SLOTS:
    void updateFrame(const QModelIndex& current, const QModelIndex& previous) override;
    void removeItems(const QList<Resource::Ptr>& resources) override;
    void deleteModMetadata();
    void downloadMods() { downloadItems(); }
    void updateMods(bool includeDependencies) { updateItems(includeDependencies); }
    void changeModVersion() { changeItemVersion(); }
    // The selected mods, or all of them, by name.
    void exportModMetadata();

protected:
    bool platformActionAllowed() override;
    QList<ModPlatform::ModLoaderType> updateLoaders() const override;

    ModFolderModel* m_typedModel;
};

// The core mods of old Forge versions.
class CoreModFolderPage final : public ModFolderPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CoreModFolderPage)
public:
    // Without services the page offers no downloads.
    CoreModFolderPage(BaseInstance* instance,
                      ModFolderModel* model,
                      const ResourceDownloadServices* services = nullptr,
                      QWidget* parent = nullptr);

    QString id() const override { return "coremods"; }
    QString displayName() const override;
    QIcon icon() const override { return QIcon::fromTheme("coremods"); }
    QString helpPage() const override { return "Core-mods"; }
    // Forge on a game released before the core mod cut-off.
    bool shouldDisplay() const override;
};

// The nil mods; shown once their folder exists.
class NilModFolderPage final : public ModFolderPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NilModFolderPage)
public:
    // Without services the page offers no downloads.
    NilModFolderPage(BaseInstance* instance,
                     ModFolderModel* model,
                     const ResourceDownloadServices* services = nullptr,
                     QWidget* parent = nullptr);

    QString id() const override { return "nilmods"; }
    QString displayName() const override;
    QIcon icon() const override { return QIcon::fromTheme("coremods"); }
    QString helpPage() const override { return "Nilmods"; }
    bool shouldDisplay() const override;
};
