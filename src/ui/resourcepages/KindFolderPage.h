#pragma once

#include "resources/ResourceKind.h"
#include "ui/resourcedownload/ResourceDownloadServices.h"
#include "ui/resourcepages/ExternalResourcesPage.h"
#include "ui/resourcepages/KindDownloadDialog.h"

// The instance page of one kind of resource folder, named, worded and shown by the kind's row: its download
// and update actions with the kind's texts, its reset of update metadata, and the info frame of its resources.
class KindFolderPage : public ExternalResourcesPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KindFolderPage)
public:
    // The row is copied; without services the page offers no downloads.
    KindFolderPage(const ResourceKind& kind,
                   BaseInstance* instance,
                   ResourceFolderModel* model,
                   const ResourceDownloadServices* services = nullptr,
                   QWidget* parent = nullptr);

    const ResourceKind& kind() const { return m_kind; }

    QString id() const override { return m_kind.id; }
    QString displayName() const override { return m_kind.page.displayName.text(); }
    QIcon icon() const override { return QIcon::fromTheme(m_kind.page.icon); }
    QString helpPage() const override { return m_kind.page.helpPage; }
    // The kind's traits are met and, where the kind asks for it, its folder exists.
    bool shouldDisplay() const override;

public Q_SLOTS:
    void updateFrame(const QModelIndex& current, const QModelIndex& previous) override;
    void deleteItemMetadata();

protected:
    // The same, with the download dialog of the page's class of its own; an empty maker: the row's dialog.
    KindFolderPage(const ResourceKind& kind,
                   BaseInstance* instance,
                   ResourceFolderModel* model,
                   const ResourceDownloadServices* services,
                   KindDialogMaker ownDialog,
                   QWidget* parent);

    QList<ModPlatform::ModLoaderType> updateLoaders() const override;

private:
    const ResourceKind m_kind;
};
