/*
 * Downloads the FML libraries that are missing from the instance's "lib" folder into the download
 * cache, then copies them there. Control alternates between the task and the pool: the look for
 * missing files and the copy run on the pool, while the steps between them run in callbacks that
 * first check the task is still running. The list of missing libraries is set once, before the
 * download, and the later steps all work from it. An abort is handled differently in each phase:
 * the job is stopped, a copy is waited for, and a mere look is abandoned.
 */
#include "LegacyFMLLibrariesTask.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFileInfo>

#include "base/BuildConfig.h"
#include "filesystem/FileCopy.h"
#include "filesystem/FileIO.h"
#include "filesystem/PathUtils.h"
#include "gamefiles/GameFilesOwner.h"
#include "net/ApiDownload.h"
#include "net/ChecksumValidator.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "net/NetJob.h"
#include "settings/SettingsObject.h"
#include "tasks/GuardedPoolRun.h"
#include "util/MainThreadCheck.h"
#include "versionmodel/PackProfile.h"

namespace {
// Both the download and the copy look up cache entries under this base; if the two differed, the
// copy would not find the downloaded files.
const char* const g_fmlLibsBase = "fmllibs";
}  // namespace

LegacyFMLLibrariesTask::LegacyFMLLibrariesTask(GameFilesOwner* instance, LibraryTable table)
    : Task(true), m_instance(instance), m_table(std::move(table))
{}

QString LegacyFMLLibrariesTask::baseUrl() const
{
    const SettingsObject* settings = m_instance->gameFilesSettings();
    const QString override = settings ? settings->get("LegacyFMLLibsURLOverride").toString() : QString();
    // The file name is appended directly to this address, so an override has to end with its own
    // slash.
    return override.isEmpty() ? BuildConfig.fmlLibsBaseUrl : override;
}

void LegacyFMLLibrariesTask::executeTask()
{
    PackProfile* components = m_instance->getPackProfile();
    const auto profile = components->getProfile();
    // An instance that needs no such libraries is a success, not a failure: here without the
    // trait, below for a game version not in the table or when Forge is not installed.
    if (!profile || !profile->hasTrait("legacyFML")) {
        emitSucceeded();
        return;
    }
    const auto libraries = m_table.constFind(components->getComponentVersion("net.minecraft"));
    if (libraries == m_table.constEnd()) {
        emitSucceeded();
        return;
    }
    setStatus(tr("Checking for FML libraries..."));
    if (!components->getComponent("net.minecraftforge")) {
        emitSucceeded();
        return;
    }

    // The game folder's libraries are looked for on the pool.
    runOnPoolFor(
        this,
        [libraries = *libraries, libDir = m_instance->libDir()] {
            // The list and the folder were captured by value, so the pool thread touches neither
            // the task nor the instance.
            MainThreadCheck::warnIfMain("FML library look");
            QList<FMLlib> missing;
            for (const FMLlib& library : libraries)
                if (!QFileInfo::exists(FS::PathCombine(libDir, library.filename)))
                    missing.append(library);
            return missing;
        },
        [this](const QList<FMLlib>& missing) {
            // abort() may have ended the task while the look was running; its result must not
            // start a download then.
            if (isRunning())
                fetchMissing(missing);
        });
}

void LegacyFMLLibrariesTask::fetchMissing(const QList<FMLlib>& missing)
{
    m_fmlLibsToProcess = missing;
    if (m_fmlLibsToProcess.isEmpty()) {
        emitSucceeded();
        return;
    }

    setStatus(tr("Downloading FML libraries..."));
    HttpMetaCache* cache = m_instance->gameFilesNetwork().metacache();
    if (!cache) {
        QStringList names;
        for (const FMLlib& library : std::as_const(m_fmlLibsToProcess))
            names.append(library.filename);
        emitFailed(tr("Could not download the following files, because there is no download cache:\n%1")
                       .arg(names.join("\n")));
        return;
    }
    QList<HttpMetaCache::Lookup> lookups;
    for (const FMLlib& library : std::as_const(m_fmlLibsToProcess))
        lookups.append({g_fmlLibsBase, library.filename, {}});
    // The entries come back through a callback, and the task may have been aborted by then, hence
    // the check inside.
    cache->resolveEntries(lookups, this, [this](const QList<MetaEntry::Ptr>& entries) {
        if (isRunning())
            download(entries);
    });
}

void LegacyFMLLibrariesTask::download(const QList<MetaEntry::Ptr>& entries)
{
    auto job = makeShared<NetJob>("FML libraries", m_instance->gameFilesNetwork());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Libraries and entries are paired by position: the lookups were made from this same list
        // in this order, so the list must not change in between.
        const FMLlib& library = m_fmlLibsToProcess[i];
        auto download = Net::ApiDownload::makeCached(QUrl(baseUrl() + library.filename), entries[i],
                                                     Net::NetRequest::Option::MakeEternal);
        // The table's SHA-1 decides whether a download is accepted, whichever address it came
        // from.
        download->addValidator(new Net::ChecksumValidator(QCryptographicHash::Sha1, library.checksum));
        job->addNetAction(download);
    }

    // The job's signals are connected by hand below because its success does not end this task:
    // the copy still follows. The connections are made before start() so that no early signal is
    // missed.
    m_downloadJob.set(job, Task::ChildSlot::Forward::Nothing);
    connect(job.get(), &Task::succeeded, this, &LegacyFMLLibrariesTask::fmllibsFinished);
    connect(job.get(), &Task::failed, this, &LegacyFMLLibrariesTask::fmllibsFailed);
    connect(job.get(), &Task::aborted, this, &LegacyFMLLibrariesTask::emitAborted);
    connect(job.get(), &Task::progress, this, &Task::progress);
    connect(job.get(), &Task::stepProgress, this, &LegacyFMLLibrariesTask::propagateStepProgress);
    job->start();
}

void LegacyFMLLibrariesTask::fmllibsFinished()
{
    // abort() asks the slot before it looks at m_copying, so the finished job has to leave the
    // slot before the copy begins.
    m_downloadJob.take();
    setStatus(tr("Copying FML libraries into the instance..."));
    HttpMetaCache* cache = m_instance->gameFilesNetwork().metacache();
    QList<LibraryCopy> copies;
    // All paths are worked out here, so the pool gets plain strings and needs neither the cache
    // nor the instance.
    for (const FMLlib& library : std::as_const(m_fmlLibsToProcess))
        copies.append({library.filename, cache->revalidationEntry(g_fmlLibsBase, library.filename)->getFullPath(),
                       FS::PathCombine(m_instance->libDir(), library.filename)});
    // Set before the pool run is queued, so an abort arriving before the copy has started also
    // waits for its end.
    m_copying = true;
    runOnPoolFor(
        this, [copies, hook = m_copyingHook] { return copyLibraries(copies, hook); },
        [this, count = copies.size()](const CopyOutcome& outcome) { copiesMade(outcome, count); });
}

LegacyFMLLibrariesTask::CopyOutcome LegacyFMLLibrariesTask::copyLibraries(
    const QList<LibraryCopy>& copies,
    const std::function<void(const QString&)>& hook)
{
    // Stops at the first failure and keeps what was copied. If the second of three fails, the
    // first stays in "lib", the third is not tried, and the next run finds the first present and
    // skips it.
    for (const LibraryCopy& copy : copies) {
        if (hook)
            hook(copy.name);
        if (!FS::ensureFilePathExists(copy.target))
            return {CopyOutcome::NoFolder, copy.name};
        QString error;
        if (!FS::copyFileOver(copy.source, copy.target, &error)) {
            qWarning() << "Could not copy" << copy.source << "to" << copy.target << ":" << error;
            return {CopyOutcome::NotCopied, copy.name};
        }
    }
    return {};
}

void LegacyFMLLibrariesTask::copiesMade(const CopyOutcome& outcome, qsizetype count)
{
    // Cleared before any way out below, as the pool has finished writing at this point.
    m_copying = false;
    if (!isRunning())
        return;
    // Whatever the copy did, the stop asked meanwhile is the end.
    if (m_abortAsked) {
        emitAborted();
        return;
    }
    switch (outcome.failure) {
        case CopyOutcome::NoFolder:
            emitFailed(tr("Failed creating FML library folder inside the instance."));
            return;
        case CopyOutcome::NotCopied:
            emitFailed(tr("Failed copying Forge/FML library: %1.").arg(outcome.name));
            return;
        case CopyOutcome::None:
            break;
    }
    emit progress(count, count);
    emitSucceeded();
}

void LegacyFMLLibrariesTask::fmllibsFailed(QString reason)
{
    // Without a job the cast gives null and no file is listed, but the message still carries the
    // reason.
    const auto* job = qobject_cast<const NetJob*>(m_downloadJob.get());
    // The files by name: their addresses are for the log.
    const QStringList failedAddresses = job ? job->getFailedFiles() : QStringList();
    QStringList failedFiles;
    for (const FMLlib& library : std::as_const(m_fmlLibsToProcess)) {
        // The match is by exact text, so the address is put together as in download(), then
        // stripped of user info.
        if (failedAddresses.contains(QUrl(baseUrl() + library.filename).toString(QUrl::RemoveUserInfo)))
            failedFiles.append(library.filename);
    }
    emitFailedAfter(m_downloadJob.get(),
                    tr("Failed to download the following files:\n%1\n\nReason:%2\nPlease try again.")
                        .arg(failedFiles.join("\n"), reason));
}

bool LegacyFMLLibrariesTask::abort()
{
    // A value means the slot had a job to stop, and the job's aborted signal then ends this task;
    // without one, the phases that have no job are handled below.
    if (const std::optional<bool> stopped = m_downloadJob.abortAndAwaitEnd())
        return *stopped;
    if (!isRunning()) {
        qWarning() << "Prematurely aborted LegacyFMLLibrariesTask";
        return true;
    }
    // The copy's end ends the task, once it no longer writes into "lib".
    if (m_copying) {
        m_abortAsked = true;
        return true;
    }
    // Looking for the libraries only reads: what it finds is dropped.
    emitAborted();
    return true;
}
