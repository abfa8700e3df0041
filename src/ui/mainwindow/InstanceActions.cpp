/*
 * Carries out the instance commands of the main window, most of them on the selected instance in
 * m_instance. New instances and copies both end in instanceFromInstanceTask, which stages the task
 * and runs it behind a progress dialog. Dialogs and pool reads let other events run, so the
 * instance can vanish in between; methods therefore hold it through a PresentInstance, a QPointer
 * or its id and test again before acting. Results go back to the window as signals, such as
 * selectionDropped after a deletion or selectRequested after a folder rename.
 */
#include "InstanceActions.h"

#include "InstanceFolderWarning.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QThreadPool>
#include <algorithm>
#include <memory>

#include "base/BuildConfig.h"
#include "filesystem/PathUtils.h"
#include "instances/BaseInstance.h"
#include "instances/IconList.h"
#include "instances/InstanceCopyTask.h"
#include "instances/InstanceList.h"
#include "instances/InstanceStaging.h"
#include "instances/PresentInstance.h"
#include "minecraft/MinecraftInstance.h"
#include "platform/WorkPool.h"
#include "settings/SettingsObject.h"
#include "tasks/DurableWrites.h"
#include "tasks/PoolWork.h"
#include "tasks/Retirement.h"
#include "ui/dialogs/CopyInstanceDialog.h"
#include "ui/dialogs/CreateShortcutDialog.h"
#include "ui/dialogs/ExportInstanceDialog.h"
#include "ui/dialogs/ExportPackDialog.h"
#include "ui/dialogs/IconPickerDialog.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/instance/InstanceRenaming.h"
#include "ui/mainwindow/MainWindowHost.h"
#include "ui/newinstance/NewInstanceDialog.h"
#include "ui/util/GuiUtil.h"
#include "versionfiles/VersionFile.h"
#include "versionmodel/Component.h"
#include "versionmodel/PackProfile.h"
#include "worlds/WorldList.h"

namespace {
// Answers false when the component or its version file is absent, so an instance whose components
// have not been read counts as no snapshot. exportPack loads them before this is asked.
bool onSnapshot(MinecraftInstance& game)
{
    const auto minecraft = game.getPackProfile()->getComponent("net.minecraft");
    const VersionFile::Ptr file = minecraft ? minecraft->getVersionFile() : nullptr;
    return file && file->type == "snapshot";
}
}  // namespace

InstanceActions::InstanceActions(MainWindowHost* host, QWidget* window, QAction* undo)
    : QObject(window), m_host(host), m_window(window), m_undo(undo)
{}

void InstanceActions::addInstance()
{
    addInstanceFrom(QString(), {});
}

void InstanceActions::addInstanceFrom(const QString& url, const QMap<QString, QString>& extraInfo)
{
    SettingsObject* settings = m_host->settings();
    QString group;
    // addInstance calls this method directly, so sender() is still the action that triggered it,
    // and that action's data may carry a map with a "group" entry. With no such sender or entry,
    // the group used last time is offered.
    if (auto* action = qobject_cast<QAction*>(sender()))
        group = action->data().toMap().value("group").toString();
    if (group.isEmpty())
        group = settings->get("LastUsedGroupForNewInstance").toString();

    NewInstanceDialog dialog({m_host->instances(), m_host->icons(), settings}, m_host->newInstancePages(), group, url,
                             extraInfo, m_window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Remembered on acceptance alone; a cancelled dialog leaves the previous group in place.
    settings->set("LastUsedGroupForNewInstance", dialog.instGroup());
    // The dialog may have no task to give, and then nothing is started.
    if (InstanceTask* task = dialog.extractTask())
        instanceFromInstanceTask(task);
}

void InstanceActions::instanceFromInstanceTask(InstanceTask* task)
{
    // The staging wrapper is what runs, not the bare task, so the progress dialog and the result
    // boxes follow the wrapper's signals.
    InstanceStaging* staging = m_host->instances()->wrapInstanceTask(task);
    runModalTask(staging);
    // The list or a question still open above may hold it.
    Retirement::retire(staging);
}

// Connects the three outcomes before the dialog starts the task, so that even a task that ends at
// once is reported. The boxes open with show() and do not block; they can outlast this call, which
// is why they live on the heap and delete themselves on closing.
void InstanceActions::runModalTask(Task* task)
{
    connect(task, &Task::failed, this, [this, task](const QString& reason) {
        // A failure the task marks as answered gets no second message.
        if (task->failureAnswered())
            return;
        QMessageBox* box = CustomMessageBox::selectable(m_window, tr("Error"), reason, QMessageBox::Critical);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    });
    connect(task, &Task::succeeded, this, [this, task] {
        const QStringList warnings = task->warnings();
        // Success is silent unless the task gathered warnings; these share one box, a line for
        // each.
        if (warnings.isEmpty())
            return;
        QMessageBox* box =
            CustomMessageBox::selectable(m_window, tr("Warnings"), warnings.join('\n'), QMessageBox::Warning);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    });
    connect(task, &Task::aborted, this, [this] {
        QMessageBox* box = CustomMessageBox::selectable(
            m_window, tr("Task aborted"), tr("The task has been aborted by the user."), QMessageBox::Information);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    });
    ProgressDialog dialog(m_window);
    dialog.setSkipButton(true, tr("Cancel"));
    dialog.execWithTask(task);
}

// Collects the copy's options, name, group and icon from the dialog, then sends the copy task down
// the same path as a new instance.
void InstanceActions::copyInstance()
{
    if (!m_instance)
        return;
    const PresentInstance<> source = m_instance.data();
    CopyInstanceDialog dialog(source.get(), {m_host->instances(), m_host->icons(), m_host->settings()}, m_window);
    // The list may have dropped the instance while the dialog was open.
    if (dialog.exec() != QDialog::Accepted || !source)
        return;
    auto* task = new InstanceCopyTask(source.get(), dialog.getChosenOptions());
    task->setTypedName(dialog.instName());
    task->setGroup(dialog.instGroup());
    task->setIconKey(dialog.iconKey());
    instanceFromInstanceTask(task);
}

// Asks its questions in a fixed order: a running instance is refused, then the player confirms,
// then linked instances are checked. After that the folder goes to the trash, or is deleted for
// good if that fails and the player agrees. Each answer is followed by a stillListed test before
// the next step.
void InstanceActions::deleteInstance()
{
    if (!m_instance)
        return;
    InstanceList* instances = m_host->instances();
    // The folder watcher may reload the list during any of the questions below and drop the instance; only
    // what is read here is used after them.
    const QPointer<BaseInstance> instance = m_instance;
    const QString id = instance->id();
    const QString name = instance->name();
    // Compares the object as well as the id: after a reload the same id may belong to a new
    // object, which is not the one the player was asked about. The QPointer becomes null when the
    // instance is destroyed, so the test can still be made then.
    const auto stillListed = [instances, instance, id] {
        return instance && instances->getInstanceById(id) == instance;
    };
    if (instance->isRunning()) {
        std::unique_ptr<QMessageBox> box(CustomMessageBox::selectable(
            m_window, tr("Cannot Delete Running Instance"),
            tr("The selected instance is currently running and cannot be deleted. Please stop the instance before "
               "attempting to delete it."),
            QMessageBox::Warning, QMessageBox::Ok));
        box->exec();
        return;
    }
    const qsizetype shortcutCount = instance->shortcuts().size();
    // With two shortcuts the untranslated text is " and its 2 registered shortcut(s)"; with none
    // it is empty and the sentence closes right after the name.
    const QString suffix =
        shortcutCount > 0 ? tr(" and its %n registered shortcut(s)", nullptr, int(shortcutCount)) : QString();
    // Both values go into one arg call, which fills the two places in a single pass. With chained
    // calls, an instance named "%2" would have its own name replaced by the suffix.
    std::unique_ptr<QMessageBox> confirm(CustomMessageBox::selectable(
        m_window, tr("Confirm Deletion"),
        tr("You are about to delete \"%1\"%2.\nThis may be permanent and will completely delete the instance.\n\nAre "
           "you sure?")
            .arg(name, suffix),
        QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No));
    if (confirm->exec() != QMessageBox::Yes || !stillListed())
        return;
    if (!checkLinkedInstances(id, m_window, tr("Deleting"), *instances) || !stillListed())
        return;
    // The outcome comes through a callback, so id and name are captured by value: the instance
    // itself may be gone by then.
    instances->trashInstance(id, this, [this, instances, stillListed, id, name](bool inTrash) {
        if (inTrash) {
            m_undo->setEnabled(instances->trashedSomething());
        } else {
            // Gone while its settings were written: nothing is left to ask about.
            if (!stillListed())
                return;
            // Deleting for good is the user's call, never a silent stand-in for the trash.
            std::unique_ptr<QMessageBox> fallback(CustomMessageBox::selectable(
                m_window, tr("Cannot Move to Trash"),
                tr("\"%1\" could not be moved to the trash; the launcher log says why.\n\nDelete it permanently "
                   "instead?")
                    .arg(name),
                QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No));
            if (fallback->exec() != QMessageBox::Yes || !stillListed())
                return;
            instances->deleteInstance(id);
        }
        // Reached after trashing and after permanent deletion alike; the two early returns above
        // leave the selection as it was.
        m_host->settings()->set("SelectedInstance", QString());
        emit selectionDropped();
        if (inTrash)
            emit trashed(name);
    });
}

void InstanceActions::undoTrash()
{
    InstanceList* instances = m_host->instances();
    instances->undoTrashInstance(this, [this, instances](bool restored) {
        // Asks the list instead of assuming an outcome, since older trashed instances may remain
        // to be restored.
        m_undo->setEnabled(instances->trashedSomething());
        // Emitted after a failed restore too, before the warning opens.
        emit trashUndone();
        if (!restored)
            QMessageBox::warning(m_window, tr("Failed to undo trashing instance"),
                                 tr("Some instances and shortcuts could not be restored.\nPlease check your trashbin "
                                    "to manually restore them."));
    });
    // The newest one is on its way back; an older one may be next.
    m_undo->setEnabled(instances->trashedSomething());
}

void InstanceActions::renameInstance(const QString& before, const QString& after)
{
    if (!m_instance)
        return;
    // The new name is still on its way into the instance's settings file, which moving the folder would lose.
    const QPointer<BaseInstance> instance = m_instance;
    // The instance may be dropped while the write is pending, hence the QPointer and its test in
    // the callback.
    DurableWrites::whenLanded(m_instance->instanceRoot(), this, [this, instance, before, after] {
        if (instance)
            renameInstanceFolder(instance, before, after);
    });
}

void InstanceActions::renameInstanceFolder(BaseInstance* instance, const QString& before, const QString& after)
{
    InstanceList* instances = m_host->instances();
    // Read before the questions: the list may drop the instance while they are open.
    const QString oldId = instance->id();
    askToUpdateInstanceDirName(instance, before, after, m_window, *instances, this,
                               [this, instances, oldId](const QString& newRoot) {
                                   // An empty path means the folder was not moved, so the id and
                                   // group stay as they are.
                                   if (newRoot.isEmpty())
                                       return;
                                   // The folder's name serves as the id: a new root ending in
                                   // "instances/Sky 2" gives "Sky 2".
                                   const QString newId = QFileInfo(newRoot).fileName();
                                   // Has to be read before the entry under the old id is cleared
                                   // below.
                                   const QString group = instances->getInstanceGroup(oldId);
                                   const bool moveGroup = !group.isEmpty() && oldId != newId;
                                   // The group is filed under the id, so it moves in two steps:
                                   // cleared under the old id now, set under the new one after the
                                   // rescan, when the list knows that id. An ungrouped instance or
                                   // an unchanged id skips both.
                                   if (moveGroup)
                                       instances->setInstanceGroup(oldId, QString());
                                   // The folder is scanned on the pool; the renamed instance is selected once the
                                   // list shows it.
                                   instances->rescan(this, [this, instances, newId, group, moveGroup] {
                                       emit selectRequested(newId);
                                       if (moveGroup)
                                           instances->setInstanceGroup(newId, group);
                                   });
                               });
}

void InstanceActions::changeIcon()
{
    // The icon goes to the instance it was chosen for: the selection moves on when that one goes meanwhile.
    const PresentInstance<> instance = m_instance.data();
    if (!instance)
        return;
    IconPickerDialog dialog(m_host->icons(), m_window);
    if (dialog.execWithSelection(instance->iconKey()) != QDialog::Accepted || !instance)
        return;
    instance->setIconKey(dialog.chosenIconKey);
    // Listeners hear of the icon only when the changed instance is still the selected one.
    if (instance.get() == m_instance)
        emit iconChosen(dialog.chosenIconKey);
}

// Lets the player pick a listed group or type a new one. The text is simplified first, so "  My
// packs " becomes "My packs", and blank input takes the instance out of its group.
void InstanceActions::changeGroup()
{
    if (!m_instance)
        return;
    InstanceList* instances = m_host->instances();
    const QString id = m_instance->id();
    // The empty entry at the front stands for no group.
    const QStringList groups = QStringList{QString()} + instances->getGroups();
    // For the list "", "A", "B", an instance in "B" gets index 2. A group that is not found gives
    // -1, which max raises to 0, the empty entry.
    const int current = std::max(0, int(groups.indexOf(instances->getInstanceGroup(id))));
    QInputDialog dialog(m_window);
    dialog.setWindowTitle(tr("Group name"));
    dialog.setLabelText(tr("Enter a new group name."));
    dialog.setComboBoxItems(groups);
    dialog.setComboBoxEditable(true);
    dialog.setTextValue(groups.value(current));
    // The desktop shows the title with the launcher's name after it and cuts it on a box as narrow as its
    // combo box: leave room for the whole title and the title bar's buttons.
    const QString displayName = QGuiApplication::applicationDisplayName();
    const QString shownTitle =
        displayName.isEmpty() ? dialog.windowTitle() : dialog.windowTitle() + QStringLiteral(" — ") + displayName;
    // The text's width depends on the dialog's font and the translation, so it is measured: a
    // title 260 pixels wide gives a minimum of 380.
    const int titleBarWidth = dialog.fontMetrics().horizontalAdvance(shownTitle) + 120;
    // The box's layout sets its size from its contents, so the width goes on the combo box.
    if (auto* combo = dialog.findChild<QComboBox*>())
        combo->setMinimumWidth(titleBarWidth);
    // The list may have dropped the instance while the dialog was open.
    if (dialog.exec() == QDialog::Accepted && instances->getInstanceById(id))
        instances->setInstanceGroup(id, dialog.textValue().simplified());
}

void InstanceActions::deleteGroup(const QString& group)
{
    const auto answer = QMessageBox::question(m_window, tr("Delete group"),
                                              tr("Are you sure you want to delete the group '%1'?").arg(group),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    // Closing the question without answering does not count as Yes, so the group stays.
    if (answer == QMessageBox::Yes)
        m_host->instances()->deleteGroup(group);
}

void InstanceActions::renameGroup(const QString& group)
{
    bool ok = false;
    const QString name = QInputDialog::getText(m_window, tr("Rename group"), tr("Enter a new group name."),
                                               QLineEdit::Normal, group, &ok)
                             .simplified();
    // Typing only extra spaces around the old name also ends here, because the input was
    // simplified before the comparison.
    if (!ok || name == group)
        return;
    InstanceList* instances = m_host->instances();
    // The same name in other letter case is a rename of this group, not a clash with another.
    const bool clash = instances->getGroups().contains(name, Qt::CaseInsensitive) && name.toLower() != group.toLower();
    // Renaming "Mods" to "mods" passes, as both are equal in lower case. Typing "packs" for "Mods"
    // while "Packs" exists is refused, and so is input made of spaces, which simplifies to
    // nothing.
    if (name.isEmpty() || clash) {
        QMessageBox::warning(m_window, tr("Cannot rename group"),
                             name.isEmpty() ? tr("Cannot set empty name.") : tr("Group already exists. :/"));
        return;
    }
    instances->renameGroup(group, name);
}

void InstanceActions::exportZip()
{
    if (!m_instance)
        return;
    if (m_instance->currentStatus() == BaseInstance::Gone)
        return;
    ExportInstanceDialog dialog(m_instance, m_host->icons(), m_window);
    dialog.exec();
}

// Gives null when the host has no platform registry; both export methods take a null entry as a
// reason to stop.
ModPlatform::PlatformRegistry::Entry InstanceActions::exportingPlatform(ModPlatform::ResourceProvider provider) const
{
    const ModPlatform::PlatformRegistry* platforms = m_host->platforms();
    return platforms ? ExportPackDialog::exporter(*platforms, provider) : nullptr;
}

// Makes sure the components are read before the export dialog opens. A profile that already has
// rows goes straight on; an empty one is loaded first and continues in the callback.
void InstanceActions::exportPack(ModPlatform::ResourceProvider provider)
{
    auto* game = qobject_cast<MinecraftInstance*>(m_instance.data());
    if (!game || !exportingPlatform(provider))
        return;
    PackProfile* components = game->getPackProfile();
    if (components->rowCount() > 0) {
        exportReadPack(provider);
        return;
    }
    // Nothing has shown this instance yet: its components are read on the pool first.
    components->load(this, [this, provider, asked = QPointer<BaseInstance>(game)](const PackProfile::Result&) {
        // exportReadPack works on whatever is selected, so it runs only if the selection is still
        // the instance whose components were loaded. Otherwise the dialog would open for a
        // different one.
        if (asked && asked == m_instance)
            exportReadPack(provider);
    });
}

// May run well after exportPack made its checks, so it looks up the game and the platform again.
void InstanceActions::exportReadPack(ModPlatform::ResourceProvider provider)
{
    const PresentInstance<MinecraftInstance> game = qobject_cast<MinecraftInstance*>(m_instance.data());
    const auto platform = exportingPlatform(provider);
    if (!game || !platform)
        return;
    // A null refusal means the format accepts snapshots, and the version is then not looked at.
    // Otherwise the text itself is the message shown.
    if (const char* refusal = platform->packExportFormat()->snapshotRefusal; refusal && onSnapshot(*game.get())) {
        QMessageBox box(m_window);
        box.setText(tr(refusal));
        box.exec();
        return;
    }
    ExportPackDialog dialog(game.get(), m_window, platform, GuiUtil::netOrPrivate(m_host->net()));
    dialog.setConcurrentTasks(m_host->settings()->get("NumberOfConcurrentTasks").toInt());
    dialog.exec();
}

// Works in stages: the worlds are read, then the desktop and menu folders, then the dialog opens.
// The instance is passed along as a PresentInstance and tested at each later stage, as either read
// may outlast it.
void InstanceActions::createShortcut()
{
    if (!m_instance)
        return;
    const PresentInstance<> instance = m_instance.data();
    if (!instance)
        return;
    auto* game = dynamic_cast<MinecraftInstance*>(instance.get());
    if (!game) {
        // Other kinds of instance have no world list here, so the dialog gets an empty one and the
        // first read is skipped.
        openShortcutDialog(instance, {});
        return;
    }
    // The worlds are read on the pool; the dialog opens once they came.
    WorldList* worlds = game->worldList();
    worlds->whenCurrent(this, [this, instance, worlds] {
        QList<ShortcutWorld> listed;
        // Copies out the name, game type and last played time, so the later stages do not depend
        // on the world list.
        for (const World& world : worlds->worlds())
            listed.append({world.name(), world.gameType().toTranslatedString(), world.lastPlayed()});
        openShortcutDialog(instance, listed);
    });
}

void InstanceActions::openShortcutDialog(const PresentInstance<>& instance, const QList<ShortcutWorld>& worlds)
{
    if (!instance)
        return;
    // The desktop and menu folders come from a file the system keeps; the dialog opens once they were read.
    runOnPool(
        Platform::workPool(), QCoreApplication::instance(), [] { return ShortcutUtils::findFolders(); },
        [self = QPointer<InstanceActions>(this), instance, worlds](const ShortcutUtils::Folders& folders) {
            // The callback belongs to the application object, so destroying this one does not
            // cancel it; the QPointer stops a call on an object that is gone.
            if (self)
                self->showShortcutDialog(instance, worlds, folders);
        });
}

void InstanceActions::showShortcutDialog(const PresentInstance<>& instance,
                                         const QList<ShortcutWorld>& worlds,
                                         const ShortcutUtils::Folders& folders)
{
    // Tested again because the folders were read on the pool in the meantime.
    if (!instance)
        return;
    ShortcutDialogSources sources;
    sources.icons = m_host->icons();
    sources.dataFolder = m_host->dataFolderForShortcuts();
    sources.worlds = worlds;
    sources.folders = folders;
    CreateShortcutDialog dialog(instance.get(), sources, m_window);
    // The list may have dropped the instance while the dialog was open.
    if (dialog.exec() == QDialog::Accepted && instance)
        dialog.createShortcut([](bool) {});
}

void InstanceActions::edit()
{
    if (!m_instance)
        return;
    // An instance that cannot be edited gets a message that does not block, and its window is not
    // opened.
    if (!m_instance->canEdit()) {
        QMessageBox* box = CustomMessageBox::selectable(
            m_window, tr("Instance not editable"),
            tr("This instance is not editable. It may be broken, invalid, or too old. Check logs for details."),
            QMessageBox::Critical, QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
        return;
    }
    // Editing starts on the components; the console is the window's own first page.
    m_host->showInstanceWindow(m_instance, QStringLiteral("version"));
}

void InstanceActions::openFolder()
{
    if (m_instance)
        m_host->openPath(m_instance->instanceRoot(), false);
}

// Makes two independent checks of the instance folder: one for characters that trouble Java, one
// for a temporary location. A path that fails both brings up two warnings.
void InstanceActions::checkInstancePathForProblems()
{
    // Made absolute because the setting may be relative: "instances" with the current folder
    // /opt/launcher becomes /opt/launcher/instances. The comparison with the temporary folder
    // below needs the full path.
    const QString instanceFolder = QDir(m_host->settings()->get("InstanceDir").toString()).absolutePath();
    // Takes a function that builds the texts, not the texts themselves. The window opens with
    // show() and can outlive this method, so the functions passed in capture temporaryProblem by
    // value.
    const auto warn = [this](InstanceFolderWarning::TextSource texts) {
        (new InstanceFolderWarning(std::move(texts), m_window))->show();
    };
    const auto temporaryProblem = [] {
        return tr(
            "This is a problem: <br/> - The launcher will likely be deleted without warning by the operating "
            "system <br/> - close the launcher now and extract it to a real location, not a temporary "
            "folder");
    };
    if (FS::checkProblemticPathJava(QDir(instanceFolder))) {
        warn([] {
            return InstanceFolderWarning::Texts{
                tr("Your instance folder contains '!' and this is known to cause Java problems!"),
                tr("You have now two options: <br/> - change the instance folder in the settings <br/> - move "
                   "this installation of %1 to a different folder")
                    .arg(BuildConfig.displayName)};
        });
    }
    // Tested before the temporary folder, as such a path often lies inside it:
    // /tmp/Rar$x/instances fits both conditions but brings up just this more exact warning.
    if (instanceFolder.contains("Rar$", Qt::CaseInsensitive)) {
        warn([temporaryProblem] {
            return InstanceFolderWarning::Texts{
                tr("Your instance folder contains 'Rar$' - that means you haven't extracted the launcher archive!"),
                temporaryProblem()};
        });
    } else if (instanceFolder.startsWith(QDir::tempPath()) || instanceFolder.contains("/TempState/")) {
        warn([temporaryProblem] {
            return InstanceFolderWarning::Texts{
                tr("Your instance folder is in a temporary folder: '%1'!").arg(QDir::tempPath()), temporaryProblem()};
        });
    }
}
