#pragma once

#include <QModelIndex>
#include <QString>

#include <memory>

#include "modplatform/ModIndex.h"
#include "modplatform/flame/FlameAPI.h"
#include "tasks/Task.h"
#include "ui/creationpages/PlatformPackPage.h"

namespace Ui {
class FlamePage;
}

// The new-instance page of CurseForge modpacks: search, filter, pick a pack, read its description and choose
// a version; the page suggests importing that version's archive.
class FlamePage final : public PlatformPackPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlamePage)
public:
    // `services` outlive the page and the tasks it suggests.
    FlamePage(NewInstanceSuggestions* dialog, const PackServices& services, QWidget* parent = nullptr);
    ~FlamePage() override;

    // The description of a pack: name, authors, links, then the CurseForge description once it is loaded.
    static QString descriptionHtml(const ModPlatform::IndexedPack& pack);

private Q_SLOTS:
    void onSelectionChanged(QModelIndex first, QModelIndex second) override;
    void onVersionSelectionChanged(int index) override;
    void requestCategories() override;

private:
    QVariant versionKey(const ModPlatform::IndexedVersion& version) const override;
    void versionsListed() override;
    void requestDescription();
    void addPlaceholderWhenEmpty();
    void suggestCurrent() override;
    void updateUi();

    std::unique_ptr<Ui::FlamePage> form;
    int chosenVersionIndex = -1;
    Task::Ptr descriptionJob;
    // Shared with the jobs it makes, which may outlive the page.
    std::shared_ptr<FlameAPI> m_api;
};
