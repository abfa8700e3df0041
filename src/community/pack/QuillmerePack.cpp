/*
 * Installs, updates and verifies one modpack, with its state held on the main thread and file work
 * sent to a pool. A run goes from installOrUpdate through an optional import, a check of the
 * installer jars, the channel manifest and the Java installer to a check of the managed files.
 * Each asynchronous step looks the instance up again, because it may be gone by then. m_busy marks
 * a run, m_checkStamp makes late pool answers recognisable, and m_cancelRequested is read where a
 * step ends. A run must end through fail or onInstallerVerified, which clear m_busy.
 */
#include "QuillmerePack.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QThreadPool>

#include "QuillmerePackOptionalMods.h"
#include "archive/Hashing.h"
#include "community/session/CappedReply.h"
#include "instances/BaseInstance.h"
#include "instances/InstanceList.h"
#include "instances/InstanceStaging.h"
#include "instances/InstanceTask.h"
#include "platform/WorkPool.h"
#include "settings/SettingsObject.h"
#include "tasks/PoolWork.h"
#include "tasks/ProcessOutputLines.h"
#include "tasks/ProcessRetirement.h"
#include "tasks/Retirement.h"
#include "util/MainThreadCheck.h"

namespace {
// Serves both to name a fresh import and to find an earlier one, so changing it makes instances
// imported under the old name invisible to that search.
const char* const packInstanceName = "Quillmere Beta";
const char* const bootstrapJar = "packwiz-installer-bootstrap.jar";
const char* const installerJar = "packwiz-installer.jar";
constexpr int installerStatusLength = 300;

// Plain copies of what the pool needs, so that no BaseInstance is touched off the main thread.
struct NamedInstance
{
    QString id;
    QString gameFolder;
};

// The first instance named like the pack that holds the installer: one an earlier run imported. Off the
// main thread.
QString instanceWithInstaller(const QList<NamedInstance>& candidates)
{
    MainThreadCheck::warnIfMain("looking for the pack's instance");
    for (const NamedInstance& candidate : candidates) {
        // The name alone is not enough, since a player can give it to any instance; the bootstrap
        // jar must be there as a regular file.
        if (QFileInfo(QDir(candidate.gameFolder).filePath(bootstrapJar)).isFile())
            return candidate.id;
    }
    return {};
}

// The Java the launcher's settings name when it can run, else the first one on the PATH; empty without
// either. Off the main thread: the PATH walk stats every folder in it.
QString usableJava(const QString& configured)
{
    MainThreadCheck::warnIfMain("looking for Java");
    const QFileInfo info(configured);
    // A configured path that is a folder or not executable is passed over without an error, and
    // the PATH decides instead.
    if (!configured.isEmpty() && info.isExecutable() && info.isFile())
        return configured;
    return QStandardPaths::findExecutable("java");
}
}  // namespace

// The result type follows from `work` and must be default-constructible. `work` runs on a pool
// thread, so callers copy folders, digests and language into it beforehand; `done` may use
// members, as it runs only while this object lives.
template <typename Work, typename Done>
void QuillmerePack::runCheck(Work work, Done done)
{
    // Handed back through the application, which outlives this object: closing the window never waits for a
    // hashing. Once closing, a check stops at its next file and its answer is dropped.
    runOnPool(
        Platform::workPool(), QCoreApplication::instance(),
        [closing = m_closing, work = std::move(work)]() mutable {
            using Result = std::invoke_result_t<Work&, const std::atomic<bool>&>;
            // A check that had not started before closing yields a default answer, which for
            // CheckResult means unverified.
            return closing->load() ? Result() : work(*closing);
        },
        [self = QPointer<QuillmerePack>(this), done = std::move(done)](const auto& result) {
            if (self)
                done(result);
        });
}

// The context's settings and instances must be set, as both are dereferenced here. The installer
// process is made once and reused by every run; the signals connected here drive the second half
// of a run.
QuillmerePack::QuillmerePack(QuillmerePackContext context, QObject* parent, Timing timing)
    : QObject(parent)
    , m_context(std::move(context))
    , m_timing(timing)
    , m_enabledMods(std::make_shared<QuillmerePackOptionalMods::Enabled>())
    , m_installer(new QProcess(this))
    , m_installerOutput(new ProcessOutputLines(m_installer, QStringConverter::Utf8))
{
    SettingsObject* settings = m_context.settings;
    m_version = settings->get("QuillmerePackVersion").toString();
    m_packHash = settings->get("QuillmerePackHash").toString().toLatin1();
    m_status = m_context.digests.isComplete() ? text("Installer le pack officiel depuis le site Quillmere",
                                                     "Install the official pack from the Quillmere website")
                                              : unverifiableBuildText(french());
    if (!m_context.digests.isComplete())
        qWarning() << "The community pack cannot be verified: this build names no digests of the packwiz installer"
                   << "(the build settings QUILL_PACKWIZ_BOOTSTRAP_SHA256 and QUILL_PACKWIZ_INSTALLER_SHA256,"
                   << "see the README)";

    // The pack's instance is known once the instances are listed, which may be after the first paint.
    if (m_context.instances->isLoaded())
        startupCheck();
    else
        connect(m_context.instances, &InstanceList::loaded, this, &QuillmerePack::startupCheck,
                Qt::SingleShotConnection);

    // Error output arrives in the same stream as normal output, so either can become the status
    // text.
    m_installer->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_installerOutput, &ProcessOutputLines::lines, this, &QuillmerePack::onInstallerLines);
    connect(m_installerOutput, &ProcessOutputLines::unfinishedLine, this,
            [this](const QString& line) { onInstallerLines({line}); });
    connect(m_installer, &QProcess::errorOccurred, this, &QuillmerePack::onInstallerError);
    connect(m_installer, &QProcess::finished, this, &QuillmerePack::onInstallerFinished);
    // Started only by cancel and stopped when the installer exits.
    m_killTimer.setSingleShot(true);
    connect(&m_killTimer, &QTimer::timeout, m_installer, &QProcess::kill);

    connect(&m_updateTimer, &QTimer::timeout, this, &QuillmerePack::checkForUpdate);
    m_updateTimer.start(m_timing.updateIntervalMs);
    // Waits until the constructor has returned. It does nothing while m_verified is false;
    // onStartupCheck asks again once the files have passed.
    QTimer::singleShot(0, this, &QuillmerePack::checkForUpdate);
}

QuillmerePack::~QuillmerePack()
{
    // Comes first so that checks on the pool begin to stop at once. They share ownership of the
    // flag, so it stays valid after this object is gone.
    m_closing->store(true);
    // The process can outlive this object while it is being stopped, and its last signals must not
    // start further steps of the run.
    m_installer->disconnect(this);
    m_installerOutput->disconnect(this);
    stopInstaller();
    // Made even once this object is gone, after a change still running for it.
    if (m_modsEnabled)
        m_modChanges.run(nullptr,
                         [enabled = m_enabledMods] { return QuillmerePackOptionalMods::disableAgain(*enabled); });
}

QString QuillmerePack::unverifiableBuildText(bool french)
{
    // The player's words; the build settings that would mend it are named in the log and the README.
    return QString::fromUtf8(french ? "Cette version du launcher ne peut pas vérifier le pack communautaire."
                                    : "This build of the launcher cannot verify the community pack.");
}

// Needs no run and changes neither m_verified nor the status. The callback is dropped if this
// object is destroyed before the answer arrives.
void QuillmerePack::checkBeforePlay(std::function<void(const QString& error)> done)
{
    BaseInstance* current = instance();
    if (!current) {
        // Here the callback runs before this method returns, unlike the pooled path below, so a
        // caller must be ready for both.
        done(text("Profil Quillmere absent.", "Quillmere profile missing."));
        return;
    }
    runCheck([folder = current->gameRoot(), digests = m_context.digests,
              hash = m_context.settings->get("QuillmerePackHash").toString().toLatin1(), fr = french()](
                 const std::atomic<bool>& closing) { return checkFolder(folder, digests, hash, fr, &closing); },
             [done = std::move(done)](const CheckResult& result) { done(result.verified ? QString() : result.error); });
}

void QuillmerePack::stopInstaller()
{
    // Nothing waits for its end here: it is asked to stop, killed when it ignores that, and deleted once it ended.
    ProcessRetirement::retire(m_installer, m_timing.killAfterMs);
}

bool QuillmerePack::french() const
{
    // Only the start of the setting counts: "fr" and "fr_CA" both give French, "en_US" gives
    // English.
    return !m_context.settings || m_context.settings->get("Language").toString().startsWith("fr");
}

QString QuillmerePack::text(const char* french, const char* english) const
{
    return QString::fromUtf8(this->french() ? french : english);
}

// Looked up by the stored id on each call instead of keeping a pointer, because instances come and
// go while a run waits. Null means that no id is stored or the list does not know it, so callers
// test it after every asynchronous step.
BaseInstance* QuillmerePack::instance() const
{
    const QString id = m_context.settings->get("QuillmereInstanceId").toString();
    return id.isEmpty() ? nullptr : m_context.instances->getInstanceById(id);
}

// The common end of a run that did not succeed. It leaves the stored version and hash alone, so a
// later start can still check against the last accepted pack. m_cancelRequested stays as it is
// until the next run resets it. Optional mods must be restored before this is called, which is
// what restoreThenFail is for.
void QuillmerePack::fail(const QString& text)
{
    m_busy = false;
    m_verified = false;
    m_importing = false;
    // -1 stands for progress that is not known, as opposed to 0 percent.
    m_progress = -1;
    m_status = text;
    emit changed();
}

void QuillmerePack::startupCheck()
{
    // Hashing every managed file takes a while: the check runs on the pool and reports when done.
    BaseInstance* current = instance();
    // Without a recorded hash there is nothing to compare the files with, and a run in progress
    // will do its own verification.
    if (!current || m_packHash.isEmpty() || m_busy)
        return;
    // Taken now and compared on return: if the stamp is 0 here and an install raises it to 1, the
    // answer for 0 is ignored.
    const int stamp = m_checkStamp;
    runCheck([folder = current->gameRoot(), digests = m_context.digests, hash = m_packHash, fr = french()](
                 const std::atomic<bool>& closing) { return checkFolder(folder, digests, hash, fr, &closing); },
             [this, stamp](const CheckResult& result) { onStartupCheck(stamp, result); });
}

void QuillmerePack::onStartupCheck(int stamp, const CheckResult& result)
{
    // The files may have changed under the check once a run began, so its answer no longer
    // describes them, even if that run is already over.
    if (stamp != m_checkStamp || m_busy)
        return;
    m_verified = result.verified;
    m_status = result.verified ? text("Pack vérifié localement", "Pack verified locally") : result.error;
    emit changed();
    checkForUpdate();
}

void QuillmerePack::checkForUpdate()
{
    // An update is offered only for a pack known to be intact, and one request at a time; a timer
    // tick during a pending request is simply skipped.
    if (!m_verified || m_busy || m_checkReply || !instance())
        return;
    QNetworkReply* reply = requestChannelManifest();
    m_checkReply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onCheckReply(reply); });
}

void QuillmerePack::onCheckReply(QNetworkReply* reply)
{
    reply->deleteLater();
    // A reply that installOrUpdate gave up ends here too. It is still deleted, but must not clear
    // or change the state of a newer request.
    if (m_checkReply != reply)
        return;
    m_checkReply = nullptr;
    // Failures of this background check stay silent: the status text and any earlier offer remain,
    // and the next timer tick tries again.
    if (!m_verified || !instance() || reply->error() != QNetworkReply::NoError ||
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return;
    // A body over maxManifestSize, 65536 bytes, is not used.
    const auto body = Quillmere::cappedBody(reply, maxManifestSize);
    if (!body)
        return;
    const auto offer = availableUpdate(*body, manifestLocation(reply), m_context.origin, m_packHash);
    // An empty offer counts as a change as well: if "1.4" was on offer and the channel now serves
    // the installed manifest, the offer is cleared.
    if (offer && *offer != m_updateVersion) {
        m_updateVersion = *offer;
        emit changed();
    }
}

// Every refusal before m_busy is set returns without starting a run, so nothing needs undoing.
// From there on, each path has to reach an end that clears it.
void QuillmerePack::installOrUpdate()
{
    if (m_busy)
        return;
    // Until the instances are listed, the pack's own instance cannot be told from a missing one.
    if (!m_context.instances->isLoaded()) {
        // The call repeats itself once the list is ready. Pressing twice before that queues two
        // calls, and the second returns at m_busy if the first began a run.
        connect(m_context.instances, &InstanceList::loaded, this, &QuillmerePack::installOrUpdate,
                Qt::SingleShotConnection);
        return;
    }
    if (!m_context.digests.isComplete()) {
        m_status = unverifiableBuildText(french());
        emit changed();
        return;
    }
    BaseInstance* current = instance();
    // A missing updatesAllowed callback counts as permission; the instance's own running state is
    // tested in either case.
    if ((m_context.updatesAllowed && !m_context.updatesAllowed()) || (current && current->isRunning())) {
        m_status = text("Fermez le jeu avant de mettre à jour le pack.", "Close the game before updating the pack.");
        emit changed();
        return;
    }
    m_busy = true;
    // Makes the answer of a startup check or of an earlier, cancelled run stale.
    ++m_checkStamp;
    if (QNetworkReply* check = m_checkReply) {
        // Cleared before the abort, because abort emits finished at once and onCheckReply must
        // then see that this reply is no longer the current one.
        m_checkReply = nullptr;
        check->abort();
    }
    // A cancel from the previous run would otherwise end this one at its first test.
    m_cancelRequested = false;
    // The files are about to change, so the pack counts as unverified until onInstallerVerified
    // says otherwise.
    m_verified = false;
    m_progress = -1;
    m_status = text("Téléchargement du pack officiel…", "Downloading the official pack…");
    emit changed();
    if (current) {
        synchronize();
        return;
    }
    // Names and folders are read here on the main thread; only the look at the disk goes to the
    // pool.
    QList<NamedInstance> candidates;
    for (int row = 0; row < m_context.instances->count(); ++row) {
        BaseInstance* candidate = m_context.instances->at(row);
        if (candidate->name() == packInstanceName)
            candidates.append({candidate->id(), candidate->gameRoot()});
    }
    if (candidates.isEmpty()) {
        startImport();
        return;
    }
    runCheck([candidates](const std::atomic<bool>&) { return instanceWithInstaller(candidates); },
             [this, stamp = m_checkStamp](const QString& id) {
                 // A cancel meanwhile ended the run already.
                 if (stamp != m_checkStamp || !m_busy)
                     return;
                 // The instance can be removed while the pool looks at the disk, in which case
                 // importing afresh is the way on.
                 if (id.isEmpty() || !m_context.instances->getInstanceById(id)) {
                     startImport();
                     return;
                 }
                 // Must be stored before synchronize, which finds its instance through this
                 // setting.
                 m_context.settings->set("QuillmereInstanceId", id);
                 synchronize();
             });
}

// Downloads and imports the base archive as a new instance, then hands over to onImportSucceeded.
// Failure and abort both end the run through fail, and whichever way the task ends, it is retired
// first.
void QuillmerePack::startImport()
{
    InstanceTask* import =
        m_context.makeImport
            ? m_context.makeImport(QUrl(m_context.origin.toString() + "/downloads/quillmere-tavro.zip"))
            : nullptr;
    if (!import) {
        fail(text("Le profil importé n'a pas été retrouvé.", "The imported profile could not be found."));
        return;
    }
    m_importing = true;
    import->setTypedName(packInstanceName);
    import->setIconKey("default");
    import->setGroup("Quillmere");
    InstanceStaging* staging = m_context.instances->wrapInstanceTask(import);
    staging->setParent(this);
    m_importTask = staging;
    connect(staging, &Task::progress, this, [this](qint64 current, qint64 total) {
        // 50 of 200 gives 25. A total of zero or less means the size is unknown, and testing it
        // first also avoids a division by zero.
        m_progress = total <= 0 ? -1 : int(current * 100 / total);
        emit changed();
    });
    connect(staging, &Task::failed, this, [this, staging](const QString& reason) {
        Retirement::retire(staging);
        fail(reason);
    });
    connect(staging, &Task::aborted, this, [this, staging] {
        Retirement::retire(staging);
        fail(text("Installation annulée.", "Installation cancelled."));
    });
    connect(staging, &Task::succeeded, this, [this, staging] {
        // The instance its own commit placed, not one another import announced meanwhile.
        if (!staging->committedInstanceId().isEmpty())
            m_context.settings->set("QuillmereInstanceId", staging->committedInstanceId());
        Retirement::retire(staging);
        onImportSucceeded();
    });
    staging->start();
}

void QuillmerePack::onImportSucceeded()
{
    m_importing = false;
    // The import can finish although a cancel was asked for, so the request is honoured here
    // before the next step.
    if (m_cancelRequested) {
        fail(text("Installation annulée.", "Installation cancelled."));
        return;
    }
    // The lookup waits for the next turn of the event loop, outside the task's own success signal.
    // A rescan is needed only if the list does not have the instance by then.
    QTimer::singleShot(0, this, [this] {
        if (instance()) {
            importedListed();
            return;
        }
        // The folder is scanned on the pool.
        m_context.instances->rescan(this, [this] { importedListed(); });
    });
}

// Reached directly or after the rescan, so a missing instance is final here.
void QuillmerePack::importedListed()
{
    if (!instance()) {
        fail(text("Le profil importé n'a pas été retrouvé.", "The imported profile could not be found."));
        return;
    }
    emit instanceReady();
    synchronize();
}

// Where the update and the fresh import meet. Checking the jars comes before any network request,
// so a wrong jar ends the run early.
void QuillmerePack::synchronize()
{
    BaseInstance* current = instance();
    if (!current) {
        fail({});
        return;
    }
    // The installer's jars are hashed on the pool; the instance is looked up again afterwards.
    runCheck(
        [folder = current->gameRoot(), digests = m_context.digests, fr = french()](const std::atomic<bool>&) {
            QString error;
            return verifyTools(folder, digests, &error, fr) ? QString() : error;
        },
        [this, stamp = m_checkStamp](const QString& error) {
            // A cancel meanwhile ended the run already.
            if (stamp == m_checkStamp && m_busy)
                requestChannel(error);
        });
}

void QuillmerePack::requestChannel(const QString& toolsError)
{
    if (!toolsError.isEmpty()) {
        fail(toolsError);
        return;
    }
    if (!instance()) {
        fail({});
        return;
    }
    m_status = text("Vérification du canal Quillmere Update…", "Checking the Quillmere Update channel…");
    m_progress = -1;
    emit changed();
    QNetworkReply* reply = requestChannelManifest();
    m_syncReply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onSyncReply(reply); });
}

void QuillmerePack::onSyncReply(QNetworkReply* reply)
{
    // Deletion waits for the event loop, so the reply can still be read below.
    reply->deleteLater();
    const auto body = Quillmere::cappedBody(reply, maxManifestSize);
    const QUrl address = manifestLocation(reply);
    // Tested before the network error, because an aborted reply carries an error too and the
    // player would be told that the channel is unavailable.
    if (m_cancelRequested) {
        fail(text("Synchronisation annulée.", "Synchronization cancelled."));
        return;
    }
    if (!body || reply->error() != QNetworkReply::NoError ||
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
        fail(text("Le canal de mise à jour est indisponible. Réessayez.",
                  "The update channel is unavailable. Please retry."));
        return;
    }
    QString error;
    // Only the incoming version is filled in; m_version keeps describing the pack on disk until
    // the new files are verified.
    if (!parseManifest(*body, address, m_context.origin, &m_incomingVersion, &error, french())) {
        fail(error);
        return;
    }
    runInstaller(*body, address);
}

void QuillmerePack::runInstaller(const QByteArray& manifest, const QUrl& address)
{
    BaseInstance* current = instance();
    if (!current) {
        fail(text("Profil Quillmere absent.", "Quillmere profile missing."));
        return;
    }
    // Taken over the exact bytes that were parsed. The final check compares it with the
    // installer's record, so a manifest that changed on the server between this request and the
    // installer's own download does not pass.
    m_incomingHash = Hashing::hash(manifest, Hashing::Sha256).toLatin1();

    const QString gameFolder = current->gameRoot();
    m_status = text("Synchronisation du pack · %1", "Synchronizing pack · %1").arg(m_incomingVersion);
    emit changed();
    const QDir game(gameFolder);
    // The bootstrap is told not to update, so it runs the installer jar whose digest was checked
    // instead of fetching another. It gets the manifest's address, not the bytes, and downloads it
    // again itself.
    const QStringList arguments{"-jar",
                                game.filePath(bootstrapJar),
                                "--bootstrap-main-jar",
                                game.filePath(installerJar),
                                "--bootstrap-no-update",
                                "-g",
                                "-s",
                                "client",
                                "--pack-folder",
                                gameFolder,
                                "--orvidex-folder",
                                current->instanceRoot(),
                                address.toString()};
    // Set before the change is queued, so that a cancel, an error or the destructor already knows
    // a restore is due.
    m_modsEnabled = true;
    m_modStepRunning = true;
    // Shared between the pool, which writes both texts, and the main thread, which reads them only
    // after the change is done.
    auto error = std::make_shared<QString>();
    auto java = std::make_shared<QString>();
    m_modChanges.run(
        this,
        [gameFolder, enabled = m_enabledMods, digests = m_context.digests, fr = french(), error, java,
         configured = m_context.settings->get("JavaPath").toString(),
         noJava = text("Choisissez un exécutable Java dans les réglages du launcher.",
                       "Choose a Java executable in launcher settings.")] {
            *java = usableJava(configured);
            if (java->isEmpty()) {
                *error = noJava;
                // Java is looked for first, so without it no mod has been enabled yet.
                return false;
            }
            *error = QuillmerePackOptionalMods::enableDisabled(gameFolder, *enabled, fr);
            // The jars were checked before the channel answered; they are checked again just before Java runs
            // them.
            if (error->isEmpty())
                verifyTools(gameFolder, digests, error.get(), fr);
            // Undone in the same change, so a failed start does not leave mods enabled while the
            // main thread catches up. m_modsEnabled stays set, and the restore that follows
            // repeats the step.
            if (!error->isEmpty())
                QuillmerePackOptionalMods::disableAgain(*enabled);
            return error->isEmpty();
        },
        [this, error, java, arguments](bool) {
            // Cleared before going on, since from here a cancel has to act on the process and not
            // wait for the pool.
            m_modStepRunning = false;
            startInstaller(*error, *java, arguments);
        });
}

void QuillmerePack::startInstaller(const QString& error, const QString& java, const QStringList& arguments)
{
    BaseInstance* current = instance();
    // A cancel made while the mods were being enabled is noticed here, before Java starts. It
    // takes precedence over an error, so the player sees the outcome they asked for.
    if (m_cancelRequested || !error.isEmpty() || !current) {
        restoreThenFail(m_cancelRequested ? text("Opération annulée.", "Operation cancelled.")
                        : !current        ? text("Profil Quillmere absent.", "Quillmere profile missing.")
                                          : error);
        return;
    }
    m_installer->setWorkingDirectory(current->gameRoot());
    m_installer->start(java, arguments, QIODevice::ReadWrite);
}

void QuillmerePack::onInstallerLines(const QStringList& lines)
{
    // Read from the end, so one batch causes at most one change signal: for "Downloading", "Done"
    // and a blank line the status becomes "Done".
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (const QString said = line->trimmed(); !said.isEmpty()) {
            m_status = said.left(installerStatusLength);
            emit changed();
            return;
        }
    }
}

void QuillmerePack::onInstallerError(QProcess::ProcessError error)
{
    // Only a failed start ends the run here, because QProcess emits no finished signal for it. A
    // crash is followed by finished, and handling it here as well would end the run twice.
    if (error != QProcess::FailedToStart)
        return;
    restoreThenFail(
        text("Impossible de démarrer Java pour préparer le pack.", "Java could not start to prepare the pack."));
}

void QuillmerePack::onInstallerFinished(int exitCode, QProcess::ExitStatus status)
{
    // Otherwise a timer left from a cancel could kill the installer of a run started soon after.
    m_killTimer.stop();
    m_installerEnding = true;
    // The last output is let through first, so that a late line cannot overwrite the final status.
    // The mods are restored next, whatever the exit code.
    m_installerOutput->afterLastLines(this, [this, exitCode, status] {
        m_installerEnding = false;
        restoreDisabledMods([this, exitCode, status](bool restored) { afterInstaller(restored, exitCode, status); });
    });
}

void QuillmerePack::afterInstaller(bool modsRestored, int exitCode, QProcess::ExitStatus status)
{
    // Comes before the cancel and exit code tests, because mods left enabled concern the player
    // whatever else happened.
    if (!modsRestored) {
        fail(text("Impossible de rétablir les mods facultatifs désactivés. Vérifiez l'onglet Mods avant de jouer.",
                  "Could not restore disabled optional mods. Check the Mods tab before playing."));
        return;
    }
    if (m_cancelRequested) {
        fail(text("Synchronisation annulée. Réessayez pour vérifier le pack.",
                  "Synchronization cancelled. Retry to verify the pack."));
        return;
    }
    BaseInstance* current = instance();
    // Exit code 0 is not enough: a process that was killed or crashed does not count as a normal
    // exit.
    if (exitCode != 0 || status != QProcess::NormalExit || !current) {
        fail(text("La synchronisation du pack a échoué. Réessayez.", "Pack synchronization failed. Please retry."));
        return;
    }
    // A fresh stamp sets this verification apart from the jar check earlier in the same run.
    const int stamp = ++m_checkStamp;
    runCheck(
        [folder = current->gameRoot(), hash = m_incomingHash, fr = french()](const std::atomic<bool>& closing) {
            CheckResult result;
            // The exit code is not taken as proof; the files are hashed against the new manifest's
            // hash. The jars are left out, as they were checked just before Java started.
            result.verified = verifyManagedFiles(folder, hash, &result.error, fr, &closing);
            return result;
        },
        [this, stamp](const CheckResult& result) { onInstallerVerified(stamp, result); });
}

void QuillmerePack::onInstallerVerified(int stamp, const CheckResult& result)
{
    // A cancel during the verification has already ended the run, so a good result must not mark
    // the pack as verified.
    if (stamp != m_checkStamp || !m_busy)
        return;
    if (!result.verified) {
        fail(result.error);
        return;
    }
    // Version and hash move together and only after verification. Had they been stored earlier, an
    // interrupted install would be checked against a manifest it never completed.
    m_version = m_incomingVersion;
    m_packHash = m_incomingHash;
    m_context.settings->set("QuillmerePackVersion", m_version);
    m_context.settings->set("QuillmerePackHash", QString::fromLatin1(m_packHash));
    m_busy = false;
    m_verified = true;
    m_updateVersion.clear();
    m_progress = 100;
    m_status = text("Pack officiel vérifié · %1", "Official pack verified · %1").arg(m_version);
    emit changed();
    emit instanceReady();
    // The channel may have moved on during the install; m_busy is already false, so the request
    // can go out.
    checkForUpdate();
}

void QuillmerePack::restoreDisabledMods(std::function<void(bool restored)> then)
{
    // With nothing to restore, `then` runs before this method returns, so callers cannot count on
    // it being deferred.
    if (!m_modsEnabled) {
        then(true);
        return;
    }
    m_modStepRunning = true;
    m_modChanges.run(
        this, [enabled = m_enabledMods] { return QuillmerePackOptionalMods::disableAgain(*enabled); },
        [this, then = std::move(then)](bool restored) {
            m_modStepRunning = false;
            // When a restore fails the flag stays set, so a later end of a run or the destructor
            // tries again.
            m_modsEnabled = !restored;
            then(restored);
        });
}

void QuillmerePack::restoreThenFail(const QString& text)
{
    restoreDisabledMods([this, text](bool) { fail(text); });
}

// Rarely ends the run itself: it stops whatever is active and lets that step's own handler see
// m_cancelRequested. The tests follow the order of the run, and at most one thing is stopped per
// call.
void QuillmerePack::cancel()
{
    if (!m_busy)
        return;
    m_cancelRequested = true;
    if (m_importing && m_importTask) {
        m_importTask->abort();
        return;
    }
    if (m_syncReply && !m_syncReply->isFinished()) {
        // The abort emits finished, so onSyncReply ends the run.
        m_syncReply->abort();
        return;
    }
    if (m_installer->state() != QProcess::NotRunning) {
        // A polite request first, so the installer can stop by itself; the timer kills it after
        // killAfterMs, 5000 by default. Either way onInstallerFinished follows and restores the
        // mods.
        m_installer->terminate();
        m_killTimer.start(m_timing.killAfterMs);
        return;
    }
    // The change on the pool, or the installer's end, ends the run once it is done: it sees the request.
    if (m_modStepRunning || m_installerEnding)
        return;
    // Left for the times when only a check on the pool is pending. The run ends now, and that
    // check's answer is dropped because m_busy is false or, after a new start, because the stamp
    // differs.
    restoreThenFail(text("Opération annulée.", "Operation cancelled."));
}
