#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QHash>
#include <QVBoxLayout>
#include <memory>

#include "ResourceModel.h"
#include "modplatform/ModIndex.h"
#include "modplatform/PlatformRegistry.h"
#include "resources/GetModDependenciesTask.h"
#include "ui/framework/BasePageProvider.h"

class BasePage;
class PageContainer;
class ResourceFolderModel;
class SettingsObject;
namespace Packwiz::V1 {
struct Mod;
}  // namespace Packwiz::V1

namespace ResourceDownload {

class ResourcePage;

// The modal dialog in which the user searches the platforms for one kind of resource and chooses versions
// to download into one resource folder. It hosts one page per platform, keeps OK in step with the selection,
// carries the search text between pages and runs the confirmation. It never starts a download: an accepted
// dialog's caller collects getTasks() and runs them.
class ResourceDownloadDialog : public QDialog, public BasePageProvider
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResourceDownloadDialog)
public:
    // The parent's size sets the first size. `settings` (may be null) keeps the saved geometry.
    ResourceDownloadDialog(QWidget* parent,
                           ResourceFolderModel* baseModel,
                           SettingsObject* settings,
                           bool suppressInitialSearch = false);

    void initializeContainer();
    void connectButtons();

    virtual QString resourcesString() const { return tr("resources"); }
    QString dialogTitle() const override { return tr("Download %1").arg(resourcesString()); }
    // Empty: the geometry is neither saved nor restored.
    virtual QString geometrySaveKey() const { return {}; }

    QList<DownloadTaskPtr> getTasks();
    void addResource(ModPlatform::IndexedPack::Ptr pack,
                     ModPlatform::IndexedVersion& version,
                     const QString& downloadReason);
    void removeResource(const QString& name);
    void setButtonStatus();

    bool selectPage(QString pageId);
    ResourcePage* selectedPage();

    // Change-version mode for one installed resource.
    void setResourceMetadata(const std::shared_ptr<Packwiz::V1::Mod>& metadata);

    QPushButton* okButton() { return m_buttons.button(QDialogButtonBox::Ok); }

public slots:
    void accept() override;
    void reject() override;
    void selectedPageChanged(BasePage* previous, BasePage* selected);
    virtual void confirm();

    // The resolution of the selection's dependencies that confirming runs; none in the base.
    virtual shared_qobject_ptr<GetModDependenciesTask> getModDependenciesTask() { return nullptr; }

protected:
    // The platforms the pages are of: their names in the review, and the page a change of version opens.
    virtual const ModPlatform::PlatformRegistry& platforms() const = 0;
    void restoreGeometryFromSettings();
    SettingsObject* settings() const { return m_settings; }
    bool suppressInitialSearch() const { return m_suppressInitialSearch; }
    ResourceFolderModel* baseModel() const { return m_baseModel; }

private:
    void saveGeometryToSettings();
    // Grows the first size, within the screen, until the pages' list, description and version box fit.
    void growToFitPages();
    enum class DependencyCheck { Done, Failed, Aborted };
    // Runs the dependency resolution and adds what it found when it is done.
    DependencyCheck addDependencies(QStringList& names,
                                    QHash<QString, GetModDependenciesTask::PackDependencyExtraInfo>& info);

    ResourceFolderModel* m_baseModel;
    SettingsObject* m_settings;
    PageContainer* m_container = nullptr;
    QDialogButtonBox m_buttons;
    QVBoxLayout m_verticalLayout;
    bool m_suppressInitialSearch;
};

}  // namespace ResourceDownload
