#pragma once

#include <QModelIndex>
#include <QString>

#include <memory>

#include "modpacks/atlauncher/ATLPackIndex.h"
#include "ui/creationpages/SortedPackPage.h"

class BlockedModsPrompt;
class SettingsObject;
namespace Atl {
class FilterModel;
class ListModel;
}  // namespace Atl

namespace Ui {
class AtlPage;
}

// The new-instance page of ATLauncher packs: search and sort the pack index, pick a pack and one of its
// versions; the page suggests the install of that version.
class AtlPage final : public SortedPackPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AtlPage)
public:
    // `services` and `settings` (address overrides and the blocked files' folders; may be null) outlive the
    // page and the installs it suggests.
    AtlPage(NewInstanceSuggestions* dialog,
            const PackServices& services,
            const SettingsObject* settings,
            QWidget* parent = nullptr);
    ~AtlPage() override;

    void openedImpl() override;

private Q_SLOTS:
    void onSelectionChanged(QModelIndex current, QModelIndex previous);

private:
    void suggestCurrent() override;

    std::unique_ptr<Ui::AtlPage> ui;
    const SettingsObject* m_settings;
    std::unique_ptr<BlockedModsPrompt> m_blockedPrompt;
    Atl::ListModel* m_listModel = nullptr;
    Atl::FilterModel* m_filterModel = nullptr;
    ATLauncher::IndexedPack m_selected;
    bool m_listRequested = false;
};
