#pragma once

#include "ResourceDownloadDialog.h"
#include "ResourceDownloadServices.h"

class BaseInstance;
class DataPackFolderModel;
class ModFolderModel;
class ResourcePackFolderModel;
class ShaderPackFolderModel;
class TexturePackFolderModel;

namespace ResourceDownload {

// The download dialogs of the instance's resource folders, one per kind. The mod dialog offers a page per platform
// that serves the instance's loaders and has what it needs (a key); the others the Modrinth page and, when a
// CurseForge key is available, the CurseForge page. Each keeps its own saved geometry. The folder pages create
// them; `suppressInitialSearch` is for a change of version (setResourceMetadata), where the pages must not run
// their first search.
class ModDownloadDialog final : public ResourceDownloadDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModDownloadDialog)
public:
    ModDownloadDialog(QWidget* parent,
                      ModFolderModel* mods,
                      BaseInstance* instance,
                      const ResourceDownloadServices& services,
                      bool suppressInitialSearch = false);

    QString resourcesString() const override { return tr("mods"); }
    QString geometrySaveKey() const override { return "ModDownloadGeometry"; }
    QList<BasePage*> getPages() override;
    // None while "ModDependenciesDisabled" is on.
    shared_qobject_ptr<GetModDependenciesTask> getModDependenciesTask() override;

protected:
    const ModPlatform::PlatformRegistry& platforms() const override;

private:
    BaseInstance* m_instance;
    ResourceDownloadServices m_services;
};

class ResourcePackDownloadDialog final : public ResourceDownloadDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResourcePackDownloadDialog)
public:
    ResourcePackDownloadDialog(QWidget* parent,
                               ResourcePackFolderModel* packs,
                               BaseInstance* instance,
                               const ResourceDownloadServices& services,
                               bool suppressInitialSearch = false);

    QString resourcesString() const override { return tr("resource packs"); }
    QString geometrySaveKey() const override { return "RPDownloadGeometry"; }
    QList<BasePage*> getPages() override;

private:
    BaseInstance* m_instance;
    ResourceDownloadServices m_services;
};

class TexturePackDownloadDialog final : public ResourceDownloadDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TexturePackDownloadDialog)
public:
    TexturePackDownloadDialog(QWidget* parent,
                              TexturePackFolderModel* packs,
                              BaseInstance* instance,
                              const ResourceDownloadServices& services,
                              bool suppressInitialSearch = false);

    QString resourcesString() const override { return tr("texture packs"); }
    QString geometrySaveKey() const override { return "TPDownloadGeometry"; }
    QList<BasePage*> getPages() override;

private:
    BaseInstance* m_instance;
    ResourceDownloadServices m_services;
};

class ShaderPackDownloadDialog final : public ResourceDownloadDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShaderPackDownloadDialog)
public:
    ShaderPackDownloadDialog(QWidget* parent,
                             ShaderPackFolderModel* packs,
                             BaseInstance* instance,
                             const ResourceDownloadServices& services,
                             bool suppressInitialSearch = false);

    QString resourcesString() const override { return tr("shader packs"); }
    QString geometrySaveKey() const override { return "ShaderDownloadGeometry"; }
    QList<BasePage*> getPages() override;

private:
    BaseInstance* m_instance;
    ResourceDownloadServices m_services;
};

class DataPackDownloadDialog final : public ResourceDownloadDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataPackDownloadDialog)
public:
    DataPackDownloadDialog(QWidget* parent,
                           DataPackFolderModel* packs,
                           BaseInstance* instance,
                           const ResourceDownloadServices& services,
                           bool suppressInitialSearch = false);

    QString resourcesString() const override { return tr("data packs"); }
    QString geometrySaveKey() const override { return "DataPackDownloadGeometry"; }
    QList<BasePage*> getPages() override;

private:
    BaseInstance* m_instance;
    ResourceDownloadServices m_services;
};

}  // namespace ResourceDownload
