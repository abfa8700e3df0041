#pragma once

#include <QMainWindow>
#include <QModelIndex>
#include <QPointer>
#include <memory>
#include <optional>

#include "instances/PresentInstance.h"
#include "settings/Setting.h"
#include "ui/framework/BasePage.h"
#include "ui/instance/settings/GameSettingsServices.h"
#include "ui/resourcedownload/ResourceDownloadServices.h"

class BaseInstance;
class QDialog;
class QMessageBox;
class WorldList;
class WorldListProxyModel;
namespace Ui {
class WorldListPage;
}  // namespace Ui

// The instance page of the worlds: add archives, join, rename, copy, delete, open in the world editor,
// manage a world's data packs, reset icons, copy seeds. The list is watched while the page is shown.
class WorldListPage final : public QMainWindow, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorldListPage)
public:
    // `worlds` belongs to the instance and outlives the page. Without download services the data pack dialog
    // offers no downloads.
    WorldListPage(BaseInstance* instance,
                  WorldList* worlds,
                  GameSettingsServices services,
                  const ResourceDownloadServices* downloads = nullptr,
                  QWidget* parent = nullptr);
    ~WorldListPage() override;

    QString id() const override { return "worlds"; }
    QString displayName() const override { return tr("Worlds"); }
    QIcon icon() const override { return QIcon::fromTheme("worlds"); }
    QString helpPage() const override { return "Worlds"; }
    bool shouldDisplay() const override { return true; }
    void openedImpl() override;
    void closedImpl() override;
    void retranslate() override { retranslateUi(); }

    bool eventFilter(QObject* watched, QEvent* event) override;
    QMenu* createPopupMenu() override;

private slots:
    void addTriggered();
    void joinTriggered();
    void renameTriggered();
    void copyTriggered();
    void removeTriggered();
    void mceditTriggered();
    void dataPacksTriggered();
    void resetIconTriggered();
    void copySeedTriggered();
    void refreshTriggered();
    void viewFolderTriggered();
    void worldChanged(const QModelIndex& current, const QModelIndex& previous);
    void ShowContextMenu(const QPoint& pos);

private:
    void retranslateUi();
    bool worldSafetyNagQuestion(const QString& title);
    void mceditError();
    // One box for the changes that fail while it is open, each reason once.
    void worldChangeFailed(const QString& reason);
    QModelIndex getSelectedWorld() const;
    // What the selection names, read before a question so the answer applies to it whatever the list does
    // while the question is open; nothing without a selection.
    struct ChosenWorld
    {
        QString folder;
        QString name;
    };
    std::optional<ChosenWorld> chosenWorld() const;
    bool quickPlaySupported() const;
    // The new name from the player, or empty when cancelled.
    QString askName(const QString& label, const QString& current);

    // Null once the instance went: what a question waited for is not done then.
    PresentInstance<> m_instance;
    WorldList* m_worlds;
    GameSettingsServices m_services;
    std::optional<ResourceDownloadServices> m_downloads;
    // The data packs of the world whose dialog was opened last; replaced by the next one.
    QPointer<QDialog> m_dataPackDialog;
    WorldListProxyModel* m_proxy = nullptr;
    SettingPtr m_wideBarSetting;
    std::unique_ptr<Ui::WorldListPage> ui;
};
