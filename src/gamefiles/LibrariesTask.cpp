#include "LibrariesTask.h"

#include <QDebug>
#include <QFileInfo>

#include "gamefiles/GameFilesOwner.h"
#include "net/NetContext.h"
#include "tasks/DurableWrites.h"
#include "versionmodel/PackProfile.h"

LibrariesTask::LibrariesTask(GameFilesOwner* instance) : Task(true), m_instance(instance) {}

void LibrariesTask::executeTask()
{
    setStatus(tr("Downloading required library files..."));
    qDebug() << m_instance->gameFilesName() << ": downloading libraries";
    PackProfile* components = m_instance->getPackProfile();
    // The component list copies the player's own jars on the pool right before its file names them: the
    // local files are looked for once its writes have landed.
    components->saveNow();
    DurableWrites::whenLanded(QFileInfo(components->componentsFilePath()).absolutePath(), this, [this] {
        if (isRunning())
            startDownloads();
    });
}

void LibrariesTask::startDownloads()
{
    const auto profile = m_instance->getPackProfile()->getProfile();
    const Net::Context& net = m_instance->gameFilesNetwork();
    if (!profile || !net.metacache()) {
        jarlibFailed(profile ? tr("There is no download cache.") : tr("The components could not be merged."));
        return;
    }
    const auto job = makeShared<NetJob>(tr("Libraries for instance %1").arg(m_instance->gameFilesName()), net);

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
    if (!addDownloads(*job, artifacts, m_instance->getLocalLibraryPath(), missingLibraries) ||
        !addDownloads(*job, profile->getJarMods(), m_instance->jarModsDir(), missingJarMods))
        return;

    if (!missingLibraries.isEmpty() || !missingJarMods.isEmpty()) {
        emitFailed(tr("Some artifacts marked as 'local' are missing their files:\n%1\n\nYou need to either add the "
                      "files, or removed the packages that require them.\nYou'll have to correct this problem "
                      "manually.")
                       .arg((missingLibraries + missingJarMods).join("\n")));
        return;
    }

    m_downloadJob.set(job, Task::ChildSlot::Forward::Nothing);
    connect(job.get(), &Task::succeeded, this, &LibrariesTask::emitSucceeded);
    connect(job.get(), &Task::failed, this, &LibrariesTask::jarlibFailed);
    connect(job.get(), &Task::aborted, this, &LibrariesTask::emitAborted);
    connect(job.get(), &Task::progress, this, &Task::progress);
    connect(job.get(), &Task::stepProgress, this, &LibrariesTask::propagateStepProgress);
    job->start();
}

bool LibrariesTask::addDownloads(NetJob& job,
                                 const QList<Library::Ptr>& pool,
                                 const QString& localFolder,
                                 QStringList& missingLocal)
{
    const RuntimeContext context = m_instance->getPackProfile()->runtimeContext();
    HttpMetaCache* cache = m_instance->gameFilesNetwork().metacache();
    for (const Library::Ptr& library : pool) {
        if (!library) {
            emitFailed(tr("Null jar is specified in the metadata, aborting."));
            return false;
        }
        for (const Net::NetRequest::Ptr& download : library->getDownloads(context, cache, missingLocal, localFolder))
            job.addNetAction(download);
    }
    return true;
}

void LibrariesTask::jarlibFailed(QString reason)
{
    emitFailedAfter(
        m_downloadJob.get(),
        tr("Game update failed: it was impossible to fetch the required libraries.\nReason:\n%1").arg(reason));
}

bool LibrariesTask::abort()
{
    if (const std::optional<bool> stopped = m_downloadJob.abortAndAwaitEnd())
        return *stopped;
    if (!isRunning()) {
        qWarning() << "Prematurely aborted LibrariesTask";
        return true;
    }
    // Still waiting for the component list's writes.
    emitAborted();
    return true;
}
