#include "LocalResourceUpdateTask.h"

#include <QDebug>
#include <QFileInfo>
#include <utility>

#include "filesystem/FileIO.h"
#include "modplatform/packwiz/Packwiz.h"

LocalResourceUpdateTask::LocalResourceUpdateTask(const QDir& indexFolder,
                                                 const ModPlatform::IndexedPack& project,
                                                 const ModPlatform::IndexedVersion& version,
                                                 ModPlatform::PlatformRegistry platforms)
    : m_indexFolder(indexFolder)
    , m_project(project)
    , m_version(version)
    , m_platforms(std::move(platforms))
    // A folder whose name starts with a dot is hidden here already; nothing else marks it.
    , m_indexFolderReady(FS::ensureFolderPathExists(indexFolder.absolutePath()) &&
                         QFileInfo(indexFolder.absolutePath()).isDir())
{}

bool LocalResourceUpdateTask::abort()
{
    if (isRunning())
        emitAborted();
    return true;
}

void LocalResourceUpdateTask::executeTask()
{
    setStatus(tr("Updating index for resource:\n%1").arg(m_project.name));
    if (!m_indexFolderReady) {
        emitFailed(QString("Unable to create index directory at %1!").arg(m_indexFolder.absolutePath()));
        return;
    }

    const Packwiz::V1::Mod old = Packwiz::V1::getIndexForMod(m_indexFolder, m_project.projectId, m_platforms);
    if (old.isValid()) {
        emit hasOldResource(old.name, old.filename);
        if (!isRunning())
            return;
        if (m_project.slug.isEmpty())
            m_project.slug = old.slug;
    }

    const Packwiz::V1::Mod metadata = Packwiz::V1::createModFormat(m_indexFolder, m_project, m_version, m_platforms);
    if (!metadata.isValid()) {
        qCritical() << "Tried to update an invalid resource!";
        emitFailed(tr("Invalid metadata"));
        return;
    }
    // Success means a record that reads back, not only a call that returned.
    if (!Packwiz::V1::updateModIndex(m_indexFolder, metadata, m_platforms) ||
        !Packwiz::V1::getIndexForMod(m_indexFolder, metadata.slug, m_platforms).isValid()) {
        emitFailed(tr("Could not write the metadata of %1").arg(m_project.name));
        return;
    }
    emitSucceeded();
}
