#pragma once

#include "ui/resourcepages/KindFolderPage.h"

class ModFolderModel;

// The instance page of the loader mods. Removing a mod first offers to disable the mods that require it.
class ModFolderPage : public KindFolderPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModFolderPage)
public:
    // Without services the page offers no downloads.
    ModFolderPage(BaseInstance* instance,
                  ModFolderModel* model,
                  const ResourceDownloadServices* services = nullptr,
                  QWidget* parent = nullptr);

    // True when the calling operation must stop: no loader, and none was installed when asked.
    bool handleNoModLoader();

public Q_SLOTS:
    void removeItems(const QList<Resource::Ptr>& resources) override;
    void deleteModMetadata() { deleteItemMetadata(); }
    void downloadMods() { downloadItems(); }
    void updateMods(bool includeDependencies) { updateItems(includeDependencies); }
    void changeModVersion() { changeItemVersion(); }
    // The selected mods, or all of them, by name.
    void exportModMetadata();

protected:
    // The page of one of the mod kinds; an empty dialog maker: the row's dialog.
    ModFolderPage(const ResourceKind& kind,
                  BaseInstance* instance,
                  ModFolderModel* model,
                  const ResourceDownloadServices* services,
                  KindDialogMaker ownDialog,
                  QWidget* parent);

    bool platformActionAllowed() override;
    QList<ModPlatform::ModLoaderType> updateLoaders() const override;

    QPointer<ModFolderModel> m_typedModel;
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
};
