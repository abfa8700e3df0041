#include "LibrariesTask.h"

#include <QDebug>

#include "gamefiles/GameFilesOwner.h"
#include "net/NetContext.h"
#include "versionmodel/PackProfile.h"

LibrariesTask::LibrariesTask(GameFilesOwner* instance) : Task(true), m_instance(instance) {}

void LibrariesTask::executeTask()
{
    setStatus(tr("Downloading required library files..."));
    qDebug() << m_instance->gameFilesName() << ": downloading libraries";
    PackProfile* components = m_instance->getPackProfile();
    const auto profile = components->getProfile();
    const Net::Context& net = m_instance->gameFilesNetwork();
    if (!profile || !net.metacache()) {
        jarlibFailed(profile ? tr("There is no download cache.") : tr("The components could not be merged."));
        return;
    }
    m_downloadJob = makeShared<NetJob>(tr("Libraries for instance %1").arg(m_instance->gameFilesName()), net);

    QList<Library::Ptr> artifacts;
    artifacts += profile->getLibraries();
    artifacts += profile->getNativeLibraries();
    artifacts += profile->getMavenFiles();
    for (const Agent& agent : profile->getAgents())
        artifacts.append(agent.library);
    // Appended even when missing, so a profile without a main jar is caught below.
    artifacts.append(profile->getMainJar());

    QStringList missingLibraries;
    QStringList missingJarMods;
    if (!addDownloads(artifacts, m_instance->getLocalLibraryPath(), missingLibraries) ||
        !addDownloads(profile->getJarMods(), m_instance->jarModsDir(), missingJarMods))
        return;

    if (!missingLibraries.isEmpty() || !missingJarMods.isEmpty()) {
        m_downloadJob.reset();
        emitFailed(tr("Some artifacts marked as 'local' are missing their files:\n%1\n\nYou need to either add the "
                      "files, or removed the packages that require them.\nYou'll have to correct this problem "
                      "manually.")
                       .arg((missingLibraries + missingJarMods).join("\n")));
        return;
    }

    connect(m_downloadJob.get(), &Task::succeeded, this, &LibrariesTask::emitSucceeded);
    connect(m_downloadJob.get(), &Task::failed, this, &LibrariesTask::jarlibFailed);
    connect(m_downloadJob.get(), &Task::aborted, this, &LibrariesTask::emitAborted);
    connect(m_downloadJob.get(), &Task::progress, this, &Task::progress);
    connect(m_downloadJob.get(), &Task::stepProgress, this, &LibrariesTask::propagateStepProgress);
    m_downloadJob->start();
}

bool LibrariesTask::addDownloads(const QList<Library::Ptr>& pool, const QString& localFolder, QStringList& missingLocal)
{
    const RuntimeContext context = m_instance->getPackProfile()->runtimeContext();
    HttpMetaCache* cache = m_instance->gameFilesNetwork().metacache();
    for (const Library::Ptr& library : pool) {
        if (!library) {
            m_downloadJob.reset();
            emitFailed(tr("Null jar is specified in the metadata, aborting."));
            return false;
        }
        for (const Net::NetRequest::Ptr& download : library->getDownloads(context, cache, missingLocal, localFolder))
            m_downloadJob->addNetAction(download);
    }
    return true;
}

void LibrariesTask::jarlibFailed(QString reason)
{
    emitFailed(tr("Game update failed: it was impossible to fetch the required libraries.\nReason:\n%1").arg(reason));
}

bool LibrariesTask::abort()
{
    if (m_downloadJob)
        return m_downloadJob->abort();
    qWarning() << "Prematurely aborted LibrariesTask";
    return true;
}
