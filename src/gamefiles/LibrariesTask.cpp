/*
 * Gathers the files that the merged launch profile names and fetches them in one network job,
 * whose end becomes the end of the task. Control passes from executeTask to startDownloads to
 * download, with a wait before each of the last two: first for the component list's writes, then
 * for the download plan. An abort may end the task during either wait, so both continuations ask
 * isRunning before going on. m_downloadJob is filled only in the last stage, and abort goes by
 * that slot first.
 */
#include "LibrariesTask.h"

#include <QDebug>
#include <QFileInfo>

#include "gamefiles/GameFilesOwner.h"
#include "net/NetContext.h"
#include "tasks/DurableWrites.h"
#include "versionfiles/LibraryDownloads.h"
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
        // An abort during the wait has already ended the task; going on would start downloads for
        // a finished one.
        if (isRunning())
            startDownloads();
    });
}

void LibrariesTask::startDownloads()
{
    const auto profile = m_instance->getPackProfile()->getProfile();
    HttpMetaCache* cache = m_instance->gameFilesNetwork().metacache();
    // The profile is tested first in choosing the message, so when both are absent the merge
    // failure is the one reported.
    if (!profile || !cache) {
        jarlibFailed(profile ? tr("There is no download cache.") : tr("The components could not be merged."));
        return;
    }

    QList<Library::Ptr> artifacts;
    artifacts += profile->getLibraries();
    artifacts += profile->getNativeLibraries();
    artifacts += profile->getMavenFiles();
    for (const Agent& agent : profile->getAgents())
        artifacts.append(agent.library);
    // Appended even when missing, so a profile without a main jar is caught below.
    artifacts.append(profile->getMainJar());

    QList<LibraryDownloads::Source> sources;
    // Stops at the first null library and returns false; the sources collected until then are
    // dropped, since the task fails. Each library carries the folder its local file is looked for
    // in, which differs between the artifacts and the jar mods.
    const auto addSources = [&sources](const QList<Library::Ptr>& libraries, const QString& localFolder) {
        for (const Library::Ptr& library : libraries) {
            if (!library)
                return false;
            sources.append({library, localFolder});
        }
        return true;
    };
    if (!addSources(artifacts, m_instance->getLocalLibraryPath()) ||
        !addSources(profile->getJarMods(), m_instance->jarModsDir())) {
        emitFailed(tr("Null jar is specified in the metadata, aborting."));
        return;
    }
    // Hundreds of files to look for and cache entries to check: on the pool.
    LibraryDownloads::plan(sources, m_instance->getPackProfile()->runtimeContext(), *cache, this,
                           [this](const LibraryDownloads& downloads) {
                               if (isRunning())
                                   download(downloads);
                           });
}

void LibrariesTask::download(const LibraryDownloads& downloads)
{
    // Checked before the job is made, and all missing files are named in one message, one per
    // line.
    if (!downloads.missingLocal.isEmpty()) {
        emitFailed(tr("Some artifacts marked as 'local' are missing their files:\n%1\n\nYou need to either add the "
                      "files, or removed the packages that require them.\nYou'll have to correct this problem "
                      "manually.")
                       .arg(downloads.missingLocal.join("\n")));
        return;
    }

    const auto job = makeShared<NetJob>(tr("Libraries for instance %1").arg(m_instance->gameFilesName()),
                                        m_instance->gameFilesNetwork());
    for (const Net::NetRequest::Ptr& request : downloads.requests)
        job->addNetAction(request);
    // The slot is filled before the job starts, so an abort can reach it from the first moment.
    // The signals are connected by hand because a failure has to pass through jarlibFailed to get
    // its full message.
    m_downloadJob.set(job, Task::ChildSlot::Forward::Nothing);
    connect(job.get(), &Task::succeeded, this, &LibrariesTask::emitSucceeded);
    connect(job.get(), &Task::failed, this, &LibrariesTask::jarlibFailed);
    connect(job.get(), &Task::aborted, this, &LibrariesTask::emitAborted);
    connect(job.get(), &Task::progress, this, &Task::progress);
    connect(job.get(), &Task::stepProgress, this, &LibrariesTask::propagateStepProgress);
    job->start();
}

// Serves both as the slot for a failed job and as a direct call from startDownloads, when no job
// has been set yet.
void LibrariesTask::jarlibFailed(QString reason)
{
    emitFailedAfter(
        m_downloadJob.get(),
        tr("Game update failed: it was impossible to fetch the required libraries.\nReason:\n%1").arg(reason));
}

bool LibrariesTask::abort()
{
    // A value here is the slot's answer for a job it holds; emitAborted then comes from that job's
    // aborted signal, so it must not be called here as well.
    if (const std::optional<bool> stopped = m_downloadJob.abortAndAwaitEnd())
        return *stopped;
    if (!isRunning()) {
        qWarning() << "Prematurely aborted LibrariesTask";
        return true;
    }
    // Still waiting for the component list's writes or the plan.
    emitAborted();
    return true;
}
