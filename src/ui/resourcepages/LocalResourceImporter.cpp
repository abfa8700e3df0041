/*
 * Takes files one at a time from a queue to an instance. import() queues a path, identifyNext()
 * has the pool match it against the kind rows, and identified() installs it, reports it as no
 * resource or skips it, before the next file starts. The busy flag spans all of this, the modal
 * instance dialog included, so files that come meanwhile wait in the queue. The copy into the
 * folder may still be under way when `handled` is emitted; followCopy() reports its failure on its
 * own.
 */
#include "LocalResourceImporter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QThreadPool>

#include "instances/InstanceList.h"
#include "minecraft/MinecraftInstance.h"
#include "platform/WorkPool.h"
#include "resources/ResourceFolderModel.h"
#include "resources/ResourceKind.h"
#include "resources/ResourceUtils.h"
#include "tasks/PoolWork.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/resourcepages/ImportResourceDialog.h"
#include "ui/resourcepages/NotAddedBox.h"

LocalResourceImporter::LocalResourceImporter(InstanceList* instances,
                                             SettingsObject* globalSettings,
                                             const IconList* icons,
                                             QList<const ResourceKind*> kinds,
                                             QWidget* window)
    : QObject(window)
    , m_instances(instances)
    , m_globalSettings(globalSettings)
    , m_icons(icons)
    , m_kinds(std::move(kinds))
    , m_window(window)
{}

LocalResourceImporter::~LocalResourceImporter() = default;

void LocalResourceImporter::import(const QString& path)
{
    m_queue.append(path);
    identifyNext();
}

void LocalResourceImporter::import(const QString& path, const Record& record)
{
    // Stored before the path is queued, since installInto() looks the record up by path. A second
    // record for the same path replaces the first.
    m_records.insert(path, record);
    import(path);
}

void LocalResourceImporter::identifyNext()
{
    // Called both for a new file and at the end of the previous one; the flag keeps a second
    // identification from starting beside the first.
    if (m_busy || m_queue.isEmpty())
        return;
    m_busy = true;
    const QString path = m_queue.takeFirst();
    // The identification reads only the file and the rows, which outlive this object, and may outlive it: its
    // answer goes to the application, which drops it when this object is gone, so nobody waits for it.
    const QPointer<LocalResourceImporter> self(this);
    // The work gets copies of the path and the row list and touches no member, so it can run on
    // after this object is gone.
    runOnPool(
        Platform::workPool(), QCoreApplication::instance(),
        [path, kinds = m_kinds]() -> std::optional<const ResourceKind*> {
            const QFileInfo file(path);
            // An empty optional means that the file is gone, while a null kind inside it means
            // that the file exists but fits no row. identified() treats the two differently.
            if (!file.exists())
                return std::nullopt;
            return ResourceUtils::identify(file, kinds);
        },
        [self, path](std::optional<const ResourceKind*> kind) {
            if (self)
                self->identified(path, kind);
        });
}

void LocalResourceImporter::identified(const QString& path, std::optional<const ResourceKind*> kind)
{
    if (!kind)
        qDebug() << "Ignoring invalid path" << path;
    else if (*kind)
        install(path, **kind);
    else
        emit notAResource(path);
    // Removed only now, because installInto() reads the record during the install above.
    m_records.remove(path);
    // Cleared before the signal: a slot that calls import() may already start the next file, and
    // the identifyNext() below then returns at once.
    m_busy = false;
    emit handled(path);
    identifyNext();
}

void LocalResourceImporter::tellNotAdded(const QString& reason)
{
    NotAddedBox::show(m_window, reason);
}

void LocalResourceImporter::install(const QString& path, const ResourceKind& kind)
{
    // Shown without waiting for an answer, so the queue goes on while the box is open; the box
    // deletes itself when closed.
    const auto showError = [this](const QString& title, const QString& text) {
        QMessageBox* box = CustomMessageBox::selectable(m_window, title, text, QMessageBox::Critical, QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    };
    if (m_instances->count() == 0) {
        showError(tr("No instance!"), tr("No instance available to add the resource to.\n"
                                         "Please create a new instance before attempting to install this resource "
                                         "again."));
        return;
    }
    // The row's own name of one of its files, else its type's.
    const QString name = kind.download.resourceName.isEmpty() ? ModPlatform::ResourceTypeUtils::getName(kind.type)
                                                              : kind.download.resourceName.text();
    // exec() runs a nested event loop in which import() can be called again. Such files are only
    // queued, as the busy flag is still set.
    ImportResourceDialog dialog(path, name, m_instances, m_globalSettings, m_icons, m_window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    qDebug() << "Adding resource" << path << "to" << dialog.chosenInstanceId;
    // Found again after the dialog: the instance may have gone meanwhile.
    auto* game = dynamic_cast<MinecraftInstance*>(m_instances->getInstanceById(dialog.chosenInstanceId));
    // The id is empty when OK was pressed with no tile selected. The cast gives null for an
    // instance that is gone and for one that is no MinecraftInstance.
    if (dialog.chosenInstanceId.isEmpty() || !game) {
        showError(tr("No instance!"), tr("No instance was chosen, so nothing was installed."));
        return;
    }
    installInto(*game, path, kind);
}

void LocalResourceImporter::installInto(MinecraftInstance& game, const QString& path, const ResourceKind& kind)
{
    const QString name = QFileInfo(path).fileName();
    // The order of the cases matters: a refusal in the row wins over the instance's own list, and
    // a folder is looked for only when neither applies.
    if (!kind.dropRefusal.isEmpty()) {
        qWarning() << "Not adding" << path << "of the kind" << kind.id << "to" << game.id();
        tellNotAdded(kind.dropRefusal.text().arg(name));
        return;
    }
    if (kind.ownList) {
        if (!game.installIntoOwnList(kind, QFileInfo(path), this,
                                     [this](const QString& reason) { tellNotAdded(reason); }))
            tellNotAdded(tr("%1 could not be added to %2.").arg(name, game.name()));
        return;
    }
    ResourceFolderModel* folder = game.folderModel(kind);
    if (!folder) {
        qWarning() << "No folder of the instance takes" << path;
        tellNotAdded(tr("%1 could not be added: %2 keeps no folder of %3 now.")
                         .arg(name, game.name(), kind.page.displayName.text()));
        return;
    }
    // Connected before the install starts, so that a copy which fails at once is still reported.
    followCopy(folder, path);
    if (const auto record = m_records.constFind(path); record != m_records.cend())
        folder->installResourceWithMetadata(path, record->provider, record->version);
    else
        folder->installOrTell(path);
}

void LocalResourceImporter::followCopy(ResourceFolderModel* folder, const QString& path)
{
    // Ends with the copy's answer, or with the folder.
    auto* watch = new QObject(this);
    // `watch` is the context of both connections, so deleting it ends them together. As a child of
    // the importer it also goes with the importer.
    connect(folder, &QObject::destroyed, watch, &QObject::deleteLater);
    connect(folder, &ResourceFolderModel::installFinished, watch,
            [this, watch, path](const QString& finished, bool installed, const QString& reason) {
                // The signal reports the folder's other installs too, which are not this watcher's
                // to tell.
                if (finished != path)
                    return;
                // Deleted later and not at once, because this lambda belongs to a connection of
                // `watch` and is still running.
                watch->deleteLater();
                if (!installed)
                    tellNotAdded(reason);
            });
}
