#pragma once

#include <QModelIndex>
#include <QString>

#include <memory>

#include "modpacks/ftbapp/FTBAppInstance.h"
#include "ui/creationpages/SortedPackPage.h"

class SettingsObject;

namespace FTBImportAPP {
class FilterModel;
class ListModel;

namespace Ui {
class ImportFTBPage;
}

// The new-instance page that imports an instance of the FTB App: lists the instances found on this computer,
// lets the player choose the folder they are looked for in, and suggests the import of the selected one.
class ImportFTBPage final : public SortedPackPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportFTBPage)
public:
    // `services` and `settings` (which keep the chosen folder; may be null) outlive the page and the imports
    // it suggests.
    ImportFTBPage(NewInstanceSuggestions* dialog,
                  const PackServices& services,
                  SettingsObject* settings,
                  QWidget* parent = nullptr);
    ~ImportFTBPage() override;

    void openedImpl() override;

    // The instances found, for the folder choice to rescan.
    ListModel* listModel() const { return m_listModel; }

private Q_SLOTS:
    void onPublicPackSelectionChanged(QModelIndex current, QModelIndex previous);

private:
    void onPackSelectionChanged(const Modpack* pack);
    void suggestCurrent() override;
    void chooseFolder();

    std::unique_ptr<Ui::ImportFTBPage> ui;
    ListModel* m_listModel = nullptr;
    FilterModel* m_filterModel = nullptr;
    Modpack m_selected;
    bool m_initialized = false;
};

}  // namespace FTBImportAPP
