#pragma once

#include <QModelIndex>
#include <QString>

#include <memory>

#include "modpacks/ftb/FTBPackManifest.h"
#include "ui/creationpages/SortedPackPage.h"

class BlockedModsPrompt;
class SettingsObject;
namespace Ftb {
class FilterModel;
class ListModel;
}  // namespace Ftb

namespace Ui {
class FtbPage;
}

// The new-instance page of FTB packs: search and sort the packs of the FTB API, pick a pack and one of its
// versions; the page suggests the install of that version.
class FtbPage final : public SortedPackPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FtbPage)
public:
    // `services` and `settings` (address override and the blocked files' folders; may be null) outlive the
    // page and the installs it suggests.
    FtbPage(NewInstanceSuggestions* dialog,
            const PackServices& services,
            const SettingsObject* settings,
            QWidget* parent = nullptr);
    ~FtbPage() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    void openedImpl() override;
    void closedImpl() override;

private Q_SLOTS:
    void onSelectionChanged(QModelIndex current, QModelIndex previous);

private:
    void suggestCurrent() override;

    std::unique_ptr<Ui::FtbPage> ui;
    const SettingsObject* m_settings;
    std::unique_ptr<BlockedModsPrompt> m_blockedPrompt;
    Ftb::ListModel* m_listModel = nullptr;
    Ftb::FilterModel* m_filterModel = nullptr;
    FTB::Modpack m_selected;
    bool m_listRequested = false;
};
