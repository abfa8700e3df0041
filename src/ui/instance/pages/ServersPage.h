/*
 * Declares a page that is both a main window, so it can carry a tool bar of its own, and a
 * BasePage, whose hooks tell it when it is opened and closed. Its slots take the shapes of Qt's
 * action, selection and model signals, and the current row is kept as a plain number beside the
 * model.
 */
#pragma once

#include <QMainWindow>
#include <QModelIndex>
#include <memory>

#include "settings/Setting.h"
#include "ui/framework/BasePage.h"
#include "ui/instance/settings/GameSettingsServices.h"

class BaseInstance;
class ServersModel;
namespace Ui {
class ServersPage;
}  // namespace Ui

// The instance page of the saved multiplayer servers: add, remove, reorder and edit them, see who is
// online, and join one. Read-only while the instance's game runs.
class ServersPage final : public QMainWindow, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServersPage)
public:
    // Uses the services' global settings, resolver and launch.
    ServersPage(BaseInstance* instance, GameSettingsServices services, QWidget* parent = nullptr);
    // Must be defined where Ui::ServersPage is complete: the class is merely declared here, and
    // unique_ptr needs the full type to delete it.
    ~ServersPage() override;

    QString id() const override { return "servers"; }
    QString displayName() const override { return tr("Servers"); }
    QIcon icon() const override { return QIcon::fromTheme("server"); }
    QString helpPage() const override { return "Servers-management"; }
    void openedImpl() override;
    void closedImpl() override;
    void retranslate() override { retranslateUi(); }

    QMenu* createPopupMenu() override;
    // A borrowed pointer, null until the page has a model.
    ServersModel* model() const { return m_model; }
    // The page starts with -1, which is no valid row, so check it before using it as an index.
    int currentRow() const { return m_currentRow; }

private slots:
    void addTriggered();
    void removeTriggered();
    void moveUpTriggered();
    void moveDownTriggered();
    void joinTriggered();
    void refreshTriggered();
    void currentChanged(const QModelIndex& current, const QModelIndex& previous);
    // Same parameters as the model's signal; first and last are both included, so 2 to 4 means
    // three rows.
    void rowsRemoved(const QModelIndex& parent, int first, int last);
    void rowsInserted(const QModelIndex& parent, int first, int last);
    void runningStateChanged(bool running);
    void nameEdited(const QString& name);
    void addressEdited(const QString& address);
    void resourceIndexChanged(int index);
    void ShowContextMenu(const QPoint& pos);

private:
    void retranslateUi();
    void updateState();

    BaseInstance* m_instance;
    GameSettingsServices m_services;
    ServersModel* m_model = nullptr;
    SettingPtr m_wideBarSetting;
    int m_currentRow = -1;
    bool m_locked = false;
    std::unique_ptr<Ui::ServersPage> ui;
};
