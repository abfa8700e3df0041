#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include "instances/PresentInstance.h"
#include "modplatform/PlatformRegistry.h"

class BaseInstance;
class InstanceTask;
struct ShortcutWorld;
namespace ShortcutUtils {
struct Folders;
}
class MainWindowHost;
class QAction;
class QWidget;
class Task;

// The main window's commands on instances: create, copy, delete and undo, rename, icon, group, export,
// shortcut, edit, the instance's folder, and the two group commands. The commands that need an instance act
// on the one the window has selected and do nothing without one; every question is asked over the window.
class InstanceActions final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstanceActions)
public:
    // `window` owns this object and parents the dialogs; `undo` is the action that undoes the last deletion.
    InstanceActions(MainWindowHost* host, QWidget* window, QAction* undo);
    ~InstanceActions() override = default;

    // The window's selected instance, or null.
    void setInstance(BaseInstance* instance) { m_instance = instance; }

    // Warns, without blocking, about an instances folder that Java or the system will trouble.
    void checkInstancePathForProblems();

public slots:
    // A QAction sender whose data maps "group" to a name preselects that group.
    void addInstance();
    void copyInstance();
    void deleteInstance();
    void undoTrash();
    // The tile's name was edited from `before` to `after`.
    void renameInstance(const QString& before, const QString& after);
    void changeIcon();
    void changeGroup();
    void deleteGroup(const QString& group);
    void renameGroup(const QString& group);
    void exportZip();
    // In the pack format of the host's platform under the byte; game instances only, and a format that cannot hold
    // snapshots refuses an instance on one.
    void exportPack(ModPlatform::ResourceProvider provider);
    void createShortcut();
    void edit();
    void openFolder();
    // Opens the new-instance dialog on its import page with `url` and `extraInfo`.
    void addInstanceFrom(const QString& url, const QMap<QString, QString>& extraInfo);

signals:
    // The selected instance is gone; the window drops its selection.
    void selectionDropped();
    void selectRequested(const QString& id);
    void iconChosen(const QString& iconKey);
    // The instance `name` went to the trash, from where the undo action can bring it back.
    void trashed(const QString& name);
    void trashUndone();

private:
    // The host's platform under the byte when it has a pack format; null otherwise.
    ModPlatform::PlatformRegistry::Entry exportingPlatform(ModPlatform::ResourceProvider provider) const;
    // The pack export once the instance's components were read.
    void exportReadPack(ModPlatform::ResourceProvider provider);
    void renameInstanceFolder(BaseInstance* instance, const QString& before, const QString& after);
    void instanceFromInstanceTask(InstanceTask* task);
    void runModalTask(Task* task);
    // `worlds` are the instance's, offered as the ones to join.
    void openShortcutDialog(const PresentInstance<>& instance, const QList<ShortcutWorld>& worlds);
    void showShortcutDialog(const PresentInstance<>& instance,
                            const QList<ShortcutWorld>& worlds,
                            const ShortcutUtils::Folders& folders);

    MainWindowHost* m_host;
    QWidget* m_window;
    QAction* m_undo;
    // Owned by the instance list, which may drop it at any reload.
    QPointer<BaseInstance> m_instance;
};
