#pragma once

#include <QModelIndex>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "modpacks/PackServices.h"
#include "modplatform/ModIndex.h"
#include "modplatform/flame/FlameAPI.h"
#include "tasks/Task.h"
#include "ui/framework/BasePage.h"
#include "ui/pages/modplatform/ModpackProviderBasePage.h"

class ModFilterWidget;
class NewInstanceDialog;
class ProgressWidget;
namespace Flame {
class ListModel;
}  // namespace Flame

namespace Ui {
class FlamePage;
}

// The new-instance page of CurseForge modpacks: search, filter, pick a pack, read its description and choose
// a version; the page suggests importing that version's archive.
class FlamePage final : public QWidget, public BasePage, public ModpackProviderBasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlamePage)
public:
    // `services` outlive the page and the tasks it suggests.
    FlamePage(NewInstanceDialog* dialog, const PackServices& services, QWidget* parent = nullptr);
    ~FlamePage() override;

    QString id() const override { return "flame"; }
    QString displayName() const override { return "CurseForge"; }
    QIcon icon() const override;
    QString helpPage() const override { return "Flame-platform"; }
    void openedImpl() override;
    void retranslate() override;
    void setSearchTerm(QString term) override;
    QString getSerachTerm() const override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The description of a pack: name, authors, links, then the CurseForge description once it is loaded.
    static QString descriptionHtml(const ModPlatform::IndexedPack& pack);

private Q_SLOTS:
    void triggerSearch();
    void onSelectionChanged(QModelIndex first, QModelIndex second);
    void onVersionSelectionChanged(int index);
    void createFilterWidget();

private:
    void requestVersions(int row);
    void requestDescription();
    void addPlaceholderWhenEmpty();
    void suggestCurrent();
    void updateUi();

    std::unique_ptr<Ui::FlamePage> form;
    NewInstanceDialog* newInstanceDialog;
    PackServices m_services;
    Flame::ListModel* packModel = nullptr;
    ModPlatform::IndexedPack::Ptr currentPack;
    int chosenVersionIndex = -1;
    ProgressWidget* progressWidget = nullptr;
    QTimer typingTimer;
    std::unique_ptr<ModFilterWidget> filterPanel;
    Task::Ptr categoriesJob;
    Task::Ptr versionsJob;
    Task::Ptr descriptionJob;
    // Shared with the jobs it makes, which may outlive the page.
    std::shared_ptr<FlameAPI> m_api;
};
