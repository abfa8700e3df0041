#pragma once

#include <QModelIndex>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "modpacks/PackServices.h"
#include "modplatform/ModIndex.h"
#include "modplatform/modrinth/ModrinthAPI.h"
#include "tasks/Task.h"
#include "ui/framework/BasePage.h"
#include "ui/pages/modplatform/ModpackProviderBasePage.h"

class ModFilterWidget;
class NewInstanceDialog;
class ProgressWidget;
namespace Modrinth {
class ModpackListModel;
}  // namespace Modrinth

namespace Ui {
class ModrinthPage;
}

// The new-instance page of Modrinth modpacks: search, filter, pick a pack, read its details and choose a
// version; the page suggests importing that version's archive.
class ModrinthPage final : public QWidget, public BasePage, public ModpackProviderBasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModrinthPage)
public:
    // `services` outlive the page and the tasks it suggests.
    ModrinthPage(NewInstanceDialog* dialog, const PackServices& services, QWidget* parent = nullptr);
    ~ModrinthPage() override;

    QString id() const override { return "modrinth"; }
    QString displayName() const override { return tr("Modrinth"); }
    QIcon icon() const override;
    QString helpPage() const override { return "Modrinth-platform"; }
    void openedImpl() override;
    void retranslate() override;
    void setSearchTerm(QString term) override;
    QString getSerachTerm() const override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The label of a version already loaded once: its name, with its number when the name lacks it.
    static QString storedVersionLabel(const ModPlatform::IndexedVersion& version);
    // The description of a pack: name, authors, archived notice, donations, links and the long text.
    static QString descriptionHtml(const ModPlatform::IndexedPack& pack);

private Q_SLOTS:
    void onSelectionChanged(QModelIndex first, QModelIndex second);
    void onVersionSelectionChanged(int index);
    void triggerSearch();
    void createFilterWidget();

private:
    void requestDetails(int row);
    void requestVersions(int row);
    void suggestCurrent();
    void updateUI();
    void showError(const QString& reason);

    std::unique_ptr<Ui::ModrinthPage> form;
    NewInstanceDialog* newInstanceDialog;
    PackServices m_services;
    Modrinth::ModpackListModel* packModel = nullptr;
    ModPlatform::IndexedPack::Ptr currentPack;
    QString chosenVersionId;
    ProgressWidget* progressWidget = nullptr;
    QTimer typingTimer;
    std::unique_ptr<ModFilterWidget> filterPanel;
    Task::Ptr categoriesJob;
    // Shared with the jobs it makes, which may outlive the page.
    std::shared_ptr<ModrinthAPI> m_api;
    Task::Ptr detailsJob;
    Task::Ptr versionsJob;
};
