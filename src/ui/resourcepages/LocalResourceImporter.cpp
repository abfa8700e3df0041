#include "LocalResourceImporter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QThreadPool>

#include "instances/InstanceList.h"
#include "minecraft/MinecraftInstance.h"
#include "resources/ResourceFolderModel.h"
#include "resources/ResourceKinds.h"
#include "resources/ResourceUtils.h"
#include "tasks/PoolWork.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/resourcepages/ImportResourceDialog.h"
#include "worlds/WorldList.h"

LocalResourceImporter::LocalResourceImporter(InstanceList* instances,
                                             SettingsObject* globalSettings,
                                             const IconList* icons,
                                             QWidget* window)
    : QObject(window), m_instances(instances), m_globalSettings(globalSettings), m_icons(icons), m_window(window)
{}

LocalResourceImporter::~LocalResourceImporter() = default;

void LocalResourceImporter::import(const QString& path)
{
    m_queue.append(path);
    identifyNext();
}

void LocalResourceImporter::identifyNext()
{
    if (m_busy || m_queue.isEmpty())
        return;
    m_busy = true;
    const QString path = m_queue.takeFirst();
    // The identification reads only the file and may outlive this object: its answer goes to the application,
    // which drops it when this object is gone, so nobody waits for it.
    const QPointer<LocalResourceImporter> self(this);
    runOnPool(
        QThreadPool::globalInstance(), QCoreApplication::instance(),
        [path] { return ResourceUtils::identify(QFileInfo(path)); },
        [self, path](ModPlatform::ResourceType type) {
            if (self)
                self->identified(path, type);
        });
}

void LocalResourceImporter::identified(const QString& path, ModPlatform::ResourceType type)
{
    install(path, type);
    m_busy = false;
    emit handled(path);
    identifyNext();
}

void LocalResourceImporter::install(const QString& path, ModPlatform::ResourceType type)
{
    using ModPlatform::ResourceType;
    if (!ModPlatform::ResourceTypeUtils::VALID_RESOURCES.count(type)) {
        emit notAResource(path);
        return;
    }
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
    ImportResourceDialog dialog(path, type, m_instances, m_globalSettings, m_icons, m_window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    qDebug() << "Adding resource" << path << "to" << dialog.chosenInstanceId;
    auto* game = dynamic_cast<MinecraftInstance*>(m_instances->getInstanceById(dialog.chosenInstanceId));
    if (dialog.chosenInstanceId.isEmpty() || !game) {
        showError(tr("No instance!"), tr("No instance was chosen, so nothing was installed."));
        return;
    }
    if (type == ResourceType::DataPack) {
        qWarning() << "Importing of Data Packs not supported at this time. Ignoring" << path;
        return;
    }
    // A world goes to the list that the worlds' row has of its own; other files to the first row of their type.
    if (type == ResourceType::WorldSave) {
        game->worldList()->installWorld(QFileInfo(path));
        return;
    }
    for (const ResourceKind* kind : ResourceKinds::builtIn()) {
        if (kind->type != type || kind->ownList)
            continue;
        if (ResourceFolderModel* folder = game->folderModel(*kind)) {
            folder->installResource(path);
            return;
        }
    }
    qWarning() << "No folder of the instance takes" << path;
}
