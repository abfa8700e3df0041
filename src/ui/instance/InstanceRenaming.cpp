/*
 * Decides whether an instance's folder follows a change of the instance's name, and has it
 * renamed. A folder name is chosen on the pool, then the questions are asked, then the instance
 * list does the rename. The callback done receives the new root on success and an empty string
 * when the folder keeps its name. Other events run during the pool work and while a question is
 * open, so the instance and its place in the list are checked again afterwards.
 */
#include "InstanceRenaming.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

#include "filesystem/PathUtils.h"
#include "instances/BaseInstance.h"
#include "instances/InstanceList.h"
#include "settings/SettingsObject.h"
#include "tasks/GuardedPoolRun.h"
#include "ui/framework/CustomMessageBox.h"

namespace {
// The count n selects the plural form of a translation; the default of -1 means the text has no
// count.
QString renamingText(const char* text, const char* comment = nullptr, int n = -1)
{
    return QCoreApplication::translate("InstanceRenaming", text, comment, n);
}

// The folder the instance's folder would be renamed to, chosen on the pool: each candidate name is a look at
// the disk.
struct Candidate
{
    // A full path, not just the folder's name.
    QString newRoot;
    bool taken = false;
};

// Asks what is to be asked about the candidate: the folder the instance's folder is to be renamed to, or empty.
QString folderToRenameTo(BaseInstance* instance,
                         const QString& oldName,
                         const QString& newName,
                         const Candidate& candidate,
                         QWidget* parent,
                         const InstanceList& instances)
{
    SettingsObject* settings = instance->globalSettings();
    // Without global settings the user is asked. A mode other than the two tested in this
    // function, such as PhysicalDir, skips the question and goes on towards the rename.
    const QString mode = settings ? settings->get("InstRenamingMode").toString() : QString("AskEverytime");
    if (mode == "MetadataOnly")
        return {};

    // The folder watcher may reload the list while a question is open and drop the instance.
    const QString id = instance->id();
    const QPointer<BaseInstance> guarded(instance);
    // The id alone would not do, since a reload may list another object under it; the pointer
    // alone would not notice an instance that was dropped but not yet deleted.
    const auto stillListed = [&] { return guarded && instances.getInstanceById(id) == guarded; };

    const QString oldRoot = instance->instanceRoot();
    const QString parentFolder = QFileInfo(oldRoot).absolutePath();
    const QString& newRoot = candidate.newRoot;
    // The second test uses the new name as typed: a folder "Pack" whose instance becomes "Pack"
    // stays, whatever name was chosen on the pool.
    if (newRoot == oldRoot || oldRoot == FS::PathCombine(parentFolder, newName))
        return {};

    if (candidate.taken) {
        QMessageBox::warning(parent, renamingText("Cannot rename instance"),
                             renamingText("New instance root (%1) already exists. <br />Only the metadata will be "
                                          "renamed.")
                                 .arg(newRoot),
                             QMessageBox::Ok);
        return {};
    }
    if (instance->isRunning()) {
        QMessageBox::warning(parent, renamingText("Cannot rename instance folder"),
                             renamingText("The instance folder cannot be renamed while the instance is running.\n\n"
                                          "Only the instance name will be changed. The folder will keep its current "
                                          "name."),
                             QMessageBox::Ok);
        return {};
    }

    if (mode == "AskEverytime") {
        auto* remember = new QCheckBox(renamingText("&Remember my choice"));
        QMessageBox* box = CustomMessageBox::selectable(
            parent, renamingText("Rename instance folder"),
            renamingText("Would you also like to rename the instance folder?\n\nOld name: %1\nNew name: %2")
                .arg(oldName, newName),
            QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton, remember);
        const int answer = box->exec();
        const bool rememberChoice = remember->isChecked();
        box->deleteLater();
        // Yes is remembered as PhysicalDir, which skips this question from then on; any other
        // answer as MetadataOnly, which ends later calls of askToUpdateInstanceDirName before the
        // pool work.
        if (rememberChoice && settings)
            settings->set("InstRenamingMode", answer == QMessageBox::Yes ? "PhysicalDir" : "MetadataOnly");
        // A box the program ended is no go-ahead.
        if (answer != QMessageBox::Yes || !stillListed())
            return {};
    }

    // Uses the copied id, and looks at the list once more because this check may open a question
    // of its own. A refusal gives up the folder's rename only.
    if (!checkLinkedInstances(id, parent, renamingText("Renaming"), instances) || !stillListed())
        return {};
    // The game may have started while a question was open: its folder keeps its name then.
    if (instance->isRunning())
        return {};
    return newRoot;
}

void renameTo(const QString& newRoot,
              const QString& oldRoot,
              QWidget* parent,
              InstanceList& instances,
              QObject* receiver,
              std::function<void(const QString& newRoot)> done)
{
    // An empty root is the answer for keeping the folder; done is still called so that the caller
    // can finish its work.
    if (newRoot.isEmpty()) {
        done({});
        return;
    }
    // The parent is held weakly because its window may be closed before the answer comes; the
    // warning then shows without a parent.
    instances.renameInstanceFolder(
        oldRoot, newRoot, receiver,
        [oldRoot, newRoot, parent = QPointer<QWidget>(parent), done = std::move(done)](bool renamed) {
            if (!renamed)
                QMessageBox::warning(parent, renamingText("Cannot rename instance"),
                                     renamingText("An error occurred when performing the following renaming "
                                                  "operation: <br/> - Old instance root: %1<br/> - New instance root: "
                                                  "%2<br/>Only the metadata is renamed.")
                                         .arg(oldRoot, newRoot),
                                     QMessageBox::Ok);
            done(renamed ? newRoot : QString());
        });
}
}  // namespace

void askToUpdateInstanceDirName(BaseInstance* instance,
                                const QString& oldName,
                                const QString& newName,
                                QWidget* parent,
                                InstanceList& instances,
                                QObject* receiver,
                                std::function<void(const QString& newRoot)> done)
{
    SettingsObject* settings = instance->globalSettings();
    // Both cases are settled without looking at the disk, and done then runs before this function
    // returns.
    if (oldName == newName || (settings && settings->get("InstRenamingMode").toString() == "MetadataOnly")) {
        done({});
        return;
    }
    // Remembered now and compared after the pool work and the questions: once the folder has
    // moved, the candidate no longer fits it.
    const QString oldRoot = instance->instanceRoot();
    const QString parentFolder = QFileInfo(oldRoot).absolutePath();
    // The first lambda runs on the pool and so captures strings only; the instance, the list and
    // the widgets are left to the second.
    runOnPoolFor(
        receiver,
        [newName, parentFolder] {
            const QString newRoot = FS::PathCombine(parentFolder, FS::DirNameFromString(newName, parentFolder));
            return Candidate{newRoot, QFileInfo(newRoot).isDir()};
        },
        [guarded = QPointer<BaseInstance>(instance), id = instance->id(), oldName, newName, oldRoot,
         parent = QPointer<QWidget>(parent), list = QPointer<InstanceList>(&instances),
         receiver = QPointer<QObject>(receiver), done = std::move(done)](const Candidate& candidate) mutable {
            // The list may have dropped the instance, or moved its folder, while the name was chosen, and again
            // while the questions were open; whoever asked may be gone by then too.
            const auto stillThere = [&] {
                // The pointers are tested before the list and the instance are used, so the order
                // of these conditions matters.
                return list && receiver && guarded && list->getInstanceById(id) == guarded &&
                       guarded->instanceRoot() == oldRoot;
            };
            if (!stillThere()) {
                done({});
                return;
            }
            const QString newRoot = folderToRenameTo(guarded, oldName, newName, candidate, parent, *list);
            // The questions may have been open for long, and the list is dereferenced next.
            if (!stillThere()) {
                done({});
                return;
            }
            renameTo(newRoot, oldRoot, parent, *list, receiver, std::move(done));
        });
}

// With nothing linked the answer is true without a question. The verb begins a sentence of the
// text: "Renaming" gives "Renaming it could break the other instance(s)".
bool checkLinkedInstances(const QString& id, QWidget* parent, const QString& verb, const InstanceList& instances)
{
    const QStringList linked = instances.getLinkedInstancesById(id);
    if (linked.isEmpty())
        return true;
    QMessageBox* box = CustomMessageBox::selectable(
        parent, renamingText("There are linked instances"),
        renamingText("The following instance(s) might reference files in this instance:\n\n%1\n\n%2 it could break "
                     "the other instance(s), \n\nDo you wish to proceed?",
                     nullptr, int(linked.size()))
            .arg(linked.join('\n'), verb),
        QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    const int answer = box->exec();
    box->deleteLater();
    // Only Yes lets the caller go on; No is passed as the default button, so a hasty Enter does
    // not approve.
    return answer == QMessageBox::Yes;
}
