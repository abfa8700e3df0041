#pragma once

#include <QModelIndex>
#include <QString>

#include <memory>
#include <optional>

#include "modpacks/legacyftb/LegacyFTBModpack.h"
#include "ui/creationpages/PackSearchPage.h"

class QTextBrowser;
class QTreeView;

namespace LegacyFTB {
class FilterModel;
class ListModel;
class PackFetchTask;
class PrivatePackManager;

namespace Ui {
class Page;
}

// The new-instance page of the legacy FTB pack lists: public, third party and private packs (reached by pack
// codes the user keeps) in three tabs; the page suggests the install of the chosen pack version.
class Page final : public PackSearchPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Page)
public:
    // `services` outlive the page and the installs it suggests. The private pack codes live in `codeFile`.
    Page(NewInstanceSuggestions* dialog,
         const PackServices& services,
         const QString& codeFile = "private_packs.txt",
         QWidget* parent = nullptr);
    ~Page() override;

    void openedImpl() override;

private Q_SLOTS:
    void ftbPackDataDownloadSuccessfully(LegacyFTB::ModpackList publicPacks, LegacyFTB::ModpackList thirdPartyPacks);
    void ftbPackDataDownloadFailed(const QString& reason, bool answered);
    void ftbPackDataDownloadAborted();
    void ftbPrivatePackDataDownloadSuccessfully(LegacyFTB::Modpack pack);
    void ftbPrivatePackDataDownloadFailed(QString reason, QString packCode);

    void onSortingSelectionChanged(QString data);
    void onVersionSelectionItemChanged(QString data);
    void triggerSearch();

    void onPublicPackSelectionChanged(QModelIndex first, QModelIndex second);
    void onThirdPartyPackSelectionChanged(QModelIndex first, QModelIndex second);
    void onPrivatePackSelectionChanged(QModelIndex first, QModelIndex second);

    void onAddPackClicked();
    void onRemovePackClicked();
    void onTabChanged(int tab);

private:
    void onPackSelectionChanged(const std::optional<Modpack>& pack);
    void suggestCurrent();
    void setUpList(QTreeView* view, FilterModel* filter, ListModel* list);
    ListModel* listModelFor(PackType type) const;

    std::unique_ptr<Ui::Page> ui;
    std::unique_ptr<PackFetchTask> m_fetchTask;
    std::unique_ptr<PrivatePackManager> m_privatePacks;

    ListModel* m_publicListModel = nullptr;
    FilterModel* m_publicFilterModel = nullptr;
    ListModel* m_thirdPartyListModel = nullptr;
    FilterModel* m_thirdPartyFilterModel = nullptr;
    ListModel* m_privateListModel = nullptr;
    FilterModel* m_privateFilterModel = nullptr;

    FilterModel* m_currentModel = nullptr;
    QTreeView* m_currentList = nullptr;
    QTextBrowser* m_currentModpackInfo = nullptr;

    bool m_initialised = false;
    Modpack m_selected;
    QString m_selectedVersion;
};

}  // namespace LegacyFTB
