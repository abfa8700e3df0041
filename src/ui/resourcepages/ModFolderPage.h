#pragma once

#include "ui/resourcepages/ExternalResourcesPage.h"

class ModFolderModel;

// The instance page of the loader mods. Removing a mod first offers to disable the mods that require it.
class ModFolderPage : public ExternalResourcesPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModFolderPage)
public:
    ModFolderPage(BaseInstance* instance, ModFolderModel* model, QWidget* parent = nullptr);

    QString id() const override { return "mods"; }
    QString displayName() const override;
    QIcon icon() const override { return QIcon::fromTheme("loadermods"); }
    QString helpPage() const override { return "Loader-mods"; }
    bool shouldDisplay() const override { return true; }

public Q_SLOTS:
    void updateFrame(const QModelIndex& current, const QModelIndex& previous) override;
    void removeItems(const QItemSelection& selection) override;
    void deleteModMetadata();

protected:
    ModFolderModel* m_typedModel;
};

// The core mods of old Forge versions.
class CoreModFolderPage final : public ModFolderPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CoreModFolderPage)
public:
    CoreModFolderPage(BaseInstance* instance, ModFolderModel* model, QWidget* parent = nullptr);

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
    NilModFolderPage(BaseInstance* instance, ModFolderModel* model, QWidget* parent = nullptr);

    QString id() const override { return "nilmods"; }
    QString displayName() const override;
    QIcon icon() const override { return QIcon::fromTheme("coremods"); }
    QString helpPage() const override { return "Nilmods"; }
    bool shouldDisplay() const override;
};
