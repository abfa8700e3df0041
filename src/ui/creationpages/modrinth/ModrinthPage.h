#pragma once

#include <QModelIndex>
#include <QString>

#include <memory>

#include "modplatform/ModIndex.h"
#include "modplatform/modrinth/ModrinthAPI.h"
#include "tasks/Task.h"
#include "ui/creationpages/PlatformPackPage.h"

namespace Ui {
class ModrinthPage;
}

// The new-instance page of Modrinth modpacks: search, filter, pick a pack, read its details and choose a
// version; the page suggests importing that version's archive.
class ModrinthPage final : public PlatformPackPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModrinthPage)
public:
    // `services` outlive the page and the tasks it suggests.
    ModrinthPage(NewInstanceSuggestions* dialog, const PackServices& services, QWidget* parent = nullptr);
    ~ModrinthPage() override;

    // The label of a version already loaded once: its name, with its number when the name lacks it.
    static QString storedVersionLabel(const ModPlatform::IndexedVersion& version);
    // The description of a pack: name, authors, archived notice, donations, links and the long text.
    static QString descriptionHtml(const ModPlatform::IndexedPack& pack);

private Q_SLOTS:
    void onSelectionChanged(QModelIndex first, QModelIndex second) override;
    void onVersionSelectionChanged(int index) override;
    void requestCategories() override;

private:
    void requestDetails(int row);
    QVariant versionKey(const ModPlatform::IndexedVersion& version) const override;
    void suggestCurrent() override;
    void updateUI();

    std::unique_ptr<Ui::ModrinthPage> form;
    QString chosenVersionId;
    // Shared with the jobs it makes, which may outlive the page.
    std::shared_ptr<ModrinthAPI> m_api;
    Task::Ptr detailsJob;
};
