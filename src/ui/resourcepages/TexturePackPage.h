#pragma once

#include "ui/resourcepages/ExternalResourcesPage.h"

class TexturePackFolderModel;
class MinecraftInstance;

// The instance page of the texture packs of old game versions.
class TexturePackPage final : public ExternalResourcesPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TexturePackPage)
public:
    TexturePackPage(MinecraftInstance* instance, TexturePackFolderModel* model, QWidget* parent = nullptr);

    QString id() const override { return "texturepacks"; }
    QString displayName() const override;
    QIcon icon() const override { return QIcon::fromTheme("resourcepacks"); }
    QString helpPage() const override { return "Texture-packs"; }
    bool shouldDisplay() const override;

public Q_SLOTS:
    void updateFrame(const QModelIndex& current, const QModelIndex& previous) override;

public Q_SLOTS:
    void deleteTexturePackMetadata();

private:
    TexturePackFolderModel* m_typedModel;
};
