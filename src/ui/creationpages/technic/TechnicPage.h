#pragma once

#include <QString>

#include <memory>

#include "modpacks/technic/TechnicModpack.h"
#include "net/NetJob.h"
#include "ui/creationpages/PackSearchPage.h"

class ProgressWidget;
class SettingsObject;
namespace Technic {
class ListModel;
}  // namespace Technic

namespace Ui {
class TechnicPage;
}

// The new-instance page of Technic packs: search, pick a pack, read its description and choose a version;
// the page suggests the single-archive or Solder install of that version.
class TechnicPage final : public PackSearchPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TechnicPage)
public:
    // `services` and `settings` (for "TechnicClientID"; may be null) outlive the page and its tasks.
    TechnicPage(NewInstanceSuggestions* dialog,
                const PackServices& services,
                const SettingsObject* settings,
                QWidget* parent = nullptr);
    ~TechnicPage() override;

    void openedImpl() override;

private Q_SLOTS:
    void triggerSearch();
    void onSelectionChanged(QModelIndex first, QModelIndex second);
    void onSolderLoaded(QByteArray* responsePtr);
    void onVersionSelectionChanged(QString data);

private:
    void suggestCurrent();
    void requestMetadata();
    void metadataLoaded();
    void requestSolderPack();
    void selectVersion();

    std::unique_ptr<Ui::TechnicPage> ui;
    Technic::ListModel* m_model = nullptr;
    Technic::Modpack m_currentPack;
    QString m_selectedVersion;
    NetJob::Ptr m_metaJob;
    ProgressWidget* m_fetchProgress = nullptr;
};
