#pragma once

#include "ui/resourcepages/ExternalResourcesPage.h"

class ResourcePackFolderModel;
class MinecraftInstance;

// The instance page of the resource packs.
class ResourcePackPage final : public ExternalResourcesPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResourcePackPage)
public:
    ResourcePackPage(MinecraftInstance* instance, ResourcePackFolderModel* model, QWidget* parent = nullptr);

    QString id() const override { return "resourcepacks"; }
    QString displayName() const override;
    QIcon icon() const override { return QIcon::fromTheme("resourcepacks"); }
    QString helpPage() const override { return "Resource-packs"; }
    bool shouldDisplay() const override;

public Q_SLOTS:
    void updateFrame(const QModelIndex& current, const QModelIndex& previous) override;

public Q_SLOTS:
    void deleteResourcePackMetadata();

private:
    ResourcePackFolderModel* m_typedModel;
};
