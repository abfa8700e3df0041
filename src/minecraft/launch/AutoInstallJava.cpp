/*
 * Settles which Java a game instance is launched with. executeTask() looks on the pool for the
 * overridden Java and the managed one, and decide() then keeps the first, takes the second,
 * searches the installed ones or starts a download. For a download, tryNextMajorJava() and
 * downloadJava() hand over to each other through the compatible majors until a runtime fits this
 * system. Sub-tasks run one after another through runSubTask(). Finding no suitable Java ends the
 * step successfully with a warning, while a failed list load or runtime download fails it.
 */
#include "AutoInstallJava.h"

#include <QDir>
#include <QFileInfo>

#include "filesystem/ConfinedPath.h"
#include "java/JavaInstall.h"
#include "java/JavaInstallList.h"
#include "java/JavaUtils.h"
#include "java/download/ArchiveDownloadTask.h"
#include "java/download/ManifestDownloadTask.h"
#include "java/download/RuntimeStaging.h"
#include "launch/LaunchTask.h"
#include "meta/Index.h"
#include "meta/MetaContext.h"
#include "meta/VersionList.h"
#include "minecraft/MinecraftInstance.h"
#include "settings/SettingsObject.h"
#include "tasks/GuardedPoolRun.h"
#include "util/MainThreadCheck.h"
#include "util/SysInfo.h"
#include "versionfiles/JavaMetadata.h"

namespace {
const QString g_javaPackage = "net.minecraft.java";

QString systemText()
{
    return SysInfo::currentSystem() + "-" + SysInfo::useQTForArch();
}

// Null when the instance has no component list or the list has no profile; the two helpers below
// turn that into an empty list and an empty name, which callers handle as "nothing known".
std::shared_ptr<LaunchProfile> profileOf(MinecraftInstance* instance)
{
    PackProfile* components = instance->getPackProfile();
    return components ? components->getProfile() : nullptr;
}

QList<int> compatibleMajors(MinecraftInstance* instance)
{
    const auto profile = profileOf(instance);
    return profile ? profile->getCompatibleJavaMajors() : QList<int>();
}

QString compatibleName(MinecraftInstance* instance)
{
    const auto profile = profileOf(instance);
    return profile ? profile->getCompatibleJavaName() : QString();
}
}  // namespace

AutoInstallJava::AutoInstallJava(LaunchTask* parent, MinecraftInstance* instance, JavaInstallList* javaList)
    : LaunchStep(parent)
    , m_instance(instance)
    , m_javaList(javaList)
    , m_supportedArchitecture(SysInfo::getSupportedJavaArchitecture())
{}

AutoInstallJava::~AutoInstallJava() = default;

// False until a sub-task has been set, for instance while the pool is still looking for the files.
bool AutoInstallJava::canAbort() const
{
    const Task* sub = m_currentTask.get();
    return sub && sub->canAbort();
}

bool AutoInstallJava::abort()
{
    if (!canAbort())
        return false;
    // Ended once the sub-task has: a download leaves nothing of itself behind by then.
    connect(m_currentTask.get(), &Task::finished, this, [this] {
        // Another signal of the sub-task may have ended the step already, and it must not end
        // twice.
        if (isRunning())
            emitAborted();
    });
    const bool aborted = *m_currentTask.abortAndAwaitEnd();
    if (!aborted && isRunning())
        emitAborted();
    return aborted;
}

void AutoInstallJava::executeTask()
{
    SettingsObject* global = m_instance->globalSettings();
    SettingsObject* settings = m_instance->settings();
    // Past this check the global settings exist, which decide() relies on when it reads them
    // without a null check.
    if (!global || !global->get("AutomaticJavaSwitch").toBool()) {
        emitSucceeded();
        return;
    }
    // With the override off the path stays empty, so a leftover JavaPath is not considered.
    const QString overridden =
        settings->get("OverrideJavaLocation").toBool() ? settings->get("JavaPath").toString() : QString();
    // Both paths are worked out before the pool run, so the worker handles only its own two
    // strings and never reaches into the instance or its profile.
    runOnPoolFor(
        this,
        [overridden, binary = managedBinary(compatibleName(m_instance))] {
            MainThreadCheck::warnIfMain("looking for the instance's Java");
            return Present{!overridden.isEmpty() && QFileInfo::exists(overridden),
                           !binary.isEmpty() && QFileInfo::exists(binary)};
        },
        [this](Present present) {
            if (isRunning())
                decide(present);
        });
}

// The order of the checks is the rule. An overridden Java that exists beats everything, even one
// of an incompatible major. An override whose file is gone counts as absent, so a later choice
// replaces its path. The managed runtime is considered only while automatic download is on;
// otherwise the installed ones are searched.
void AutoInstallJava::decide(Present present)
{
    SettingsObject* global = m_instance->globalSettings();
    if (present.overridden) {
        emitSucceeded();
        return;
    }
    if (!global->get("AutomaticJavaDownload").toBool()) {
        chooseInstalled();
        return;
    }
    if (m_supportedArchitecture.isEmpty()) {
        emit logLine(tr("Your system (%1-%2) is not compatible with automatic Java installation. Using the default "
                        "Java path.")
                         .arg(SysInfo::currentSystem(), SysInfo::useQTForArch()),
                     MessageLevel::Warning);
        emitSucceeded();
        return;
    }
    const QString name = compatibleName(m_instance);
    if (name.isEmpty()) {
        emit logLine(tr("Your meta information is out of date or doesn't have the information necessary to "
                        "determine what installation of Java should be used. Using the default Java path."),
                     MessageLevel::Warning);
        emitSucceeded();
        return;
    }
    if (present.managed) {
        setJavaPath(managedBinary(name));
        return;
    }
    Meta::Index* index = m_instance->metadataIndex();
    const Task::Ptr load = index->get(g_javaPackage)->getLoadTask();
    connect(load.get(), &Task::succeeded, this, &AutoInstallJava::tryNextMajorJava);
    // The lambda holds the task as a plain pointer: a shared one, stored in a connection of the
    // task itself, would keep the task alive.
    connect(load.get(), &Task::failed, this, [this, step = load.get()](const QString& reason) {
        if (isRunning())
            emitFailedAfter(step,
                            explained(tr("The list of Java runtimes to download could not be loaded: %1").arg(reason)));
    });
    runSubTask(load);
    emit progressReportingRequest();
}

// Adds to a failure what the user can do about it. Majors 17 and 21 read "Java 17 or 21"; with
// none known the text says "a compatible Java". Trimming the reason keeps a trailing line break
// from leaving a blank line.
QString AutoInstallJava::explained(const QString& reason) const
{
    QStringList majors;
    for (const int major : compatibleMajors(m_instance))
        majors.append(QString::number(major));
    const QString needed = majors.isEmpty() ? tr("a compatible Java") : tr("Java %1").arg(majors.join(tr(" or ")));
    return tr("%1\nThis instance needs %2. Choose an installed Java in Settings > Java (or in the instance's Java "
              "settings), or turn off \"Auto-download Mojang Java\" there to use a Java found on this computer.")
        .arg(reason.trimmed(), needed);
}

void AutoInstallJava::chooseInstalled()
{
    // Without a list the loop in selectInstalled() has no rows, so the step ends with its warning.
    if (!m_javaList) {
        selectInstalled();
        return;
    }
    const Task::Ptr scan = m_javaList->getLoadTask();
    // A scan that ended badly still leaves whatever it found.
    connect(scan.get(), &Task::finished, this, &AutoInstallJava::selectInstalled);
    runSubTask(scan);
    emit progressReportingRequest();
}

void AutoInstallJava::selectInstalled()
{
    if (!isRunning())
        return;
    const QList<int> majors = compatibleMajors(m_instance);
    // The first matching row wins, not the highest major: with majors 17 and 21 and rows of Java
    // 8, 21 and 17, the Java 21 is taken. An empty list of majors matches nothing.
    for (int row = 0; m_javaList && row < m_javaList->count(); ++row) {
        const auto install = std::dynamic_pointer_cast<JavaInstall>(m_javaList->at(row));
        if (!install || !majors.contains(install->javaVersion.major()))
            continue;
        // A 32-bit Java is only reported; it is still chosen.
        if (!install->is64Bit)
            emit logLine(tr("The automatic Java mechanism detected a 32-bit installation of Java."),
                         MessageLevel::Launcher);
        setJavaPath(install->path);
        return;
    }
    emit logLine(tr("No compatible Java version was found. Using the default one."), MessageLevel::Warning);
    emitSucceeded();
}

// Stores the choice in the instance's own settings and ends the step. The path is saved as an
// override, so the next launch finds it in executeTask() and decide() stops there for as long as
// the file exists.
void AutoInstallJava::setJavaPath(const QString& path)
{
    SettingsObject* settings = m_instance->settings();
    settings->set("OverrideJavaLocation", true);
    settings->set("JavaPath", path);
    settings->set("AutomaticJava", true);
    emit logLine(tr("Compatible Java found at: %1.").arg(path), MessageLevel::Launcher);
    emitSucceeded();
}

// A download that succeeded is not taken as proof of a usable runtime: the path is stored only if
// the executable is found where managedBinary() expects it. Otherwise the step warns and leaves
// the settings unchanged.
void AutoInstallJava::setJavaPathFromPartial()
{
    const QString binary = managedBinary(compatibleName(m_instance));
    runOnPoolFor(
        this,
        [binary] {
            MainThreadCheck::warnIfMain("looking for the downloaded Java");
            return !binary.isEmpty() && QFileInfo::exists(binary);
        },
        [this, binary](bool there) {
            if (!isRunning())
                return;
            if (there) {
                setJavaPath(binary);
                return;
            }
            emit logLine(
                tr("No compatible Java version was found (the binary file does not exist). Using the default one."),
                MessageLevel::Warning);
            emitSucceeded();
        });
}

// Each call tries one more major, in the profile's order. With majors 17 and 21 and the index at
// 0, the first call takes 17, the second 21, and the third finds 2 >= 2 and gives up with the
// warnings.
void AutoInstallJava::tryNextMajorJava()
{
    if (!isRunning())
        return;
    Meta::Index* index = m_instance->metadataIndex();
    const Meta::VersionList::Ptr versions = index->get(g_javaPackage);
    const QString name = compatibleName(m_instance);
    const QList<int> majors = compatibleMajors(m_instance);
    if (m_nextMajorIndex >= majors.size()) {
        emit logLine(tr("No versions of Java were found for your operating system: %1").arg(systemText()),
                     MessageLevel::Warning);
        emit logLine(tr("No compatible version of Java was found. Using the default one."), MessageLevel::Warning);
        emitSucceeded();
        return;
    }
    // The index moves on before anything is loaded, so a failure that calls this method again gets
    // the next major instead of the same one. Major 17 asks for the version "java17".
    const int major = majors.at(m_nextMajorIndex++);
    const Meta::Version::Ptr version = versions->getVersion(QString("java%1").arg(major));
    if (version->data() && version->isLoaded()) {
        downloadJava(version, name);
        return;
    }
    const Task::Ptr load = index->loadVersion(g_javaPackage, version->version());
    connect(load.get(), &Task::succeeded, this, [this, version, name] { downloadJava(version, name); });
    // A major whose metadata cannot be loaded is skipped.
    connect(load.get(), &Task::failed, this, &AutoInstallJava::tryNextMajorJava);
    runSubTask(load);
}

void AutoInstallJava::downloadJava(const Meta::Version::Ptr& version, const QString& javaName)
{
    if (!isRunning())
        return;
    Java::MetadataPtr runtime;
    // Data can still be absent here; then no runtime is found and the next major gets its turn.
    if (version->data()) {
        for (const Java::MetadataPtr& candidate : version->data()->runtimes) {
            // Both must match: a runtime for this system under another name is passed over, since
            // managedBinary() later looks under the compatible name.
            if (candidate->runtimeOS == m_supportedArchitecture && candidate->name() == javaName) {
                runtime = candidate;
                break;
            }
        }
    }
    if (!runtime) {
        tryNextMajorJava();
        return;
    }
    // The download checks the name itself and stages beside the target, so neither a refusal nor a failure
    // ever touches a runtime already installed under that name.
    const QString target = QDir(managedFolder()).absoluteFilePath(runtime->name());
    const QUrl url(runtime->url, QUrl::TolerantMode);
    Task::Ptr download;
    switch (runtime->downloadType) {
        case Java::DownloadType::Manifest:
            download = makeShared<Java::ManifestDownloadTask>(m_instance->gameFilesNetwork(), url, target,
                                                              runtime->checksumType, runtime->checksumHash);
            break;
        case Java::DownloadType::Archive:
            download = makeShared<Java::ArchiveDownloadTask>(m_instance->gameFilesNetwork(), url, target,
                                                             runtime->checksumType, runtime->checksumHash);
            break;
        // An unknown type fails the step at once; the remaining majors are not tried.
        case Java::DownloadType::Unknown:
            emitFailed(explained(tr("Could not determine Java download type!")));
            return;
    }
    // A failed download ends the step too, unlike a major whose metadata fails to load.
    connect(download.get(), &Task::failed, this, [this, step = download.get()](const QString& reason) {
        if (isRunning())
            emitFailedAfter(step, explained(tr("The Java runtime could not be downloaded: %1").arg(reason)));
    });
    connect(download.get(), &Task::succeeded, this, &AutoInstallJava::setJavaPathFromPartial);
    runSubTask(download);
}

// Makes the task the current one, which abort() acts on, and passes its progress and status on as
// the step's own. Callers connect their handlers for its end first, so that even a task that ends
// during start() is heard.
void AutoInstallJava::runSubTask(const Task::Ptr& task)
{
    m_currentTask.set(task, Task::ChildSlot::Forward::Nothing);
    Task* sub = task.get();
    connect(sub, &Task::progress, this, &AutoInstallJava::setProgress);
    connect(sub, &Task::stepProgress, this, &AutoInstallJava::propagateStepProgress);
    connect(sub, &Task::status, this, &AutoInstallJava::setStatus);
    connect(sub, &Task::details, this, &AutoInstallJava::setDetails);
    // A task handed in may be running already; it is then only followed, not started again.
    if (!sub->isRunning())
        sub->start();
}

QString AutoInstallJava::managedFolder() const
{
    SettingsObject* global = m_instance->globalSettings();
    // An empty or relative folder resolves against the working directory.
    return QDir(global ? global->get("JavaDir").toString() : QString()).absolutePath();
}

QString AutoInstallJava::managedBinary(const QString& name) const
{
    // The name becomes a folder name, so it is checked before a path is built from it. A refused
    // name gives an empty path, which the callers that look on disk count as not present.
    if (!Java::isSafeRuntimeName(name))
        return {};
    return FS::ConfinedPath(managedFolder(), name + "/bin/" + JavaUtils::javaExecutable).path();
}
