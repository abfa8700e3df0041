#pragma once

#include <QIdentityProxyModel>
#include <QMainWindow>
#include <QPointer>

#include "settings/Setting.h"
#include "ui/framework/BasePage.h"
#include "ui/instance/settings/GameSettingsServices.h"
#include "versionmodel/Component.h"

class MinecraftInstance;
class PackProfile;
class QLineEdit;
class QSortFilterProxyModel;
class InfoFrame;
class ModListView;
class WideBar;

// Shows a component's problem severity as a status icon in the first column.
class IconProxy final : public QIdentityProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IconProxy)
public:
    explicit IconProxy(QWidget* parentWidget);
    ~IconProxy() override = default;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QPointer<QWidget> m_parentWidget;
};

// The instance page "Version": the components of a game instance and the actions that edit them.
class VersionPage final : public QMainWindow, public BasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VersionPage)
public:
    VersionPage(MinecraftInstance* instance, GameSettingsServices services, QWidget* parent = nullptr);
    ~VersionPage() override;

    QString id() const override { return "version"; }
    QString displayName() const override { return tr("Version"); }
    QIcon icon() const override;
    QString helpPage() const override { return "Instance-Version"; }
    void openedImpl() override;
    void closedImpl() override;
    void retranslate() override;
    QMenu* createPopupMenu() override;

    bool reloadPackProfile();
    int currentRow() const;
    shared_qobject_ptr<Component> current() const;
    void updateButtons(int row = -1);
    void preselect(int row = 0);
    // Steps after a version was chosen for a component: the Java choice follows a new game version, and
    // the game version is the one important change.
    void applyVersionChange(const QString& uid, const QString& version);

    QAction* action(const QString& objectName) const;
    WideBar* toolBar() const { return m_toolBar; }

private Q_SLOTS:
    void changeVersionTriggered();
    void moveUpTriggered();
    void moveDownTriggered();
    void removeTriggered();
    void customizeTriggered();
    void editTriggered();
    void revertTriggered();
    void installLoaderTriggered();
    void addToMinecraftJarTriggered();
    void replaceMinecraftJarTriggered();
    void addAgentsTriggered();
    void addEmptyTriggered();
    void importComponentsTriggered();
    void minecraftFolderTriggered();
    void librariesFolderTriggered();
    void reloadTriggered();
    void downloadAllTriggered();
    void onGameUpdateError(const QString& reason);
    void versionCurrent(const QModelIndex& current, const QModelIndex& previous);
    void packageCurrent(const QModelIndex& current, const QModelIndex& previous);
    void showContextMenu(const QPoint& pos);
    void onFilterTextChanged(const QString& text);

private:
    // Its folder went while a question or a file dialog was open: nothing asked for is done.
    bool instanceWent() const;
    // Where the component stands now; -1 once it left the list.
    int rowOf(const shared_qobject_ptr<Component>& component) const;
    void buildForm();
    int sourceRow(const QModelIndex& viewIndex) const;
    void refreshContainer();
    // Where the shared version chooser plugs in.
    BaseVersion::Ptr chooseComponentVersion(const shared_qobject_ptr<Component>& component);

    MinecraftInstance* m_instance;
    PackProfile* m_profile;
    // The resolution this page's last reload started or kept; a read of the list it makes that fails is told.
    QPointer<QObject> m_ownReload;
    GameSettingsServices m_services;
    ModListView* m_view = nullptr;
    QLineEdit* m_filterEdit = nullptr;
    InfoFrame* m_frame = nullptr;
    WideBar* m_toolBar = nullptr;
    IconProxy* m_iconProxy = nullptr;
    QSortFilterProxyModel* m_filterModel = nullptr;
    int m_currentRow = 0;
    SettingPtr m_wideBarSetting;
};
