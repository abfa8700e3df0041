/*
 * Ties together the settings, the component list and the folders of one game instance.
 * loadSpecificSettings() registers the settings once, mirrors the global ones behind their
 * override gates and ends in updateRuntimeContext(), which renews the runtime context and
 * invalidates the list's launch profile. Version and traits are asked of the component list, while
 * paths are worked out anew on each call from the instance folder, those inside the game folder
 * through gameRoot().
 */
#include "MinecraftInstance.h"

#include <QDebug>
#include <QFileInfo>
#include <QLocale>

#include "filesystem/PathUtils.h"
#include "gamefiles/AssetUpdateTask.h"
#include "gamefiles/LegacyFMLLibrariesTask.h"
#include "gamefiles/LibrariesTask.h"
#include "util/Time.h"

namespace {
// A global setting that the instance mirrors. The id must exist in the global settings, or this
// mirror is left out with a warning.
struct GlobalMirror
{
    const char* id;
    bool passthrough = false;
};

// The override groups, each behind its gate; without global settings none of them is registered.
struct OverrideGroup
{
    const char* gate;
    // False for the gates that loadSpecificSettings() registers itself ahead of the loop, as they
    // exist without global settings too; the loop then only looks them up.
    bool registerGate;
    QList<GlobalMirror> members;
};

// Built on the first call and shared by all instances. The ids are string literals, so the bare
// pointers stay valid for the whole run.
const QList<OverrideGroup>& overrideGroups()
{
    static const QList<OverrideGroup> groups{
        {"OverrideJavaLocation",
         false,
         {{"JavaPath"},
          {"IgnoreJavaCompatibility"},
          {"JavaSignature", true},
          {"JavaArchitecture", true},
          {"JavaRealArchitecture", true},
          {"JavaVersion", true},
          {"JavaVendor", true}}},
        {"OverrideJavaArgs", false, {{"JvmArgs"}}},
        {"OverrideWindow", true, {{"LaunchMaximized"}, {"MinecraftWinWidth"}, {"MinecraftWinHeight"}}},
        {"OverrideMemory", true, {{"MinMemAlloc"}, {"MaxMemAlloc"}, {"PermGen"}, {"LowMemWarning"}}},
        {"OverrideNativeWorkarounds",
         true,
         {{"UseNativeOpenAL"}, {"CustomOpenALPath"}, {"UseNativeGLFW"}, {"CustomGLFWPath"}}},
        {"OverridePerformance", true, {{"EnableFeralGamemode"}, {"EnableMangoHud"}, {"UseDiscreteGpu"}, {"UseZink"}}},
        {"OverrideMiscellaneous", true, {{"CloseAfterLaunch"}, {"QuitAfterGameStop"}}},
        {"OverrideLegacySettings", true, {{"OnlineFixes"}}},
        {"OverrideEnv", true, {{"Env"}}},
    };
    return groups;
}
}  // namespace

MinecraftInstance::MinecraftInstance(SettingsObject* globalSettings,
                                     std::unique_ptr<SettingsObject> settings,
                                     const QString& rootDir)
    : BaseInstance(globalSettings, std::move(settings), rootDir), m_components(std::make_unique<PackProfile>(this))
{
    // The list is the receiver, so Qt drops this connection by itself when the destructor resets
    // the list.
    connect(this, &BaseInstance::runningStatusChanged, m_components.get(), &PackProfile::disableInteraction);
}

// The component list goes first: its last save still asks the instance for its folder.
MinecraftInstance::~MinecraftInstance()
{
    // Inside the body the object is still a whole MinecraftInstance, so componentsRoot() and the
    // other owner calls still give their usual answers.
    m_components.reset();
}

void MinecraftInstance::loadSpecificSettings()
{
    // Later calls end here; without the guard each of them would register every id again.
    if (m_specificSettingsLoaded)
        return;
    SettingsObject* settings = m_settings.get();
    // These stand before the loop because the first two override groups fetch their gates with
    // getSetting() instead of registering them.
    settings->registerSetting("OverrideJavaLocation", false);
    settings->registerSetting("OverrideJavaArgs", false);
    settings->registerSetting("AutomaticJava", false);

    if (SettingsObject* global = globalSettings()) {
        for (const OverrideGroup& group : overrideGroups()) {
            const SettingPtr gate =
                group.registerGate ? settings->registerSetting(group.gate, false) : settings->getSetting(group.gate);
            for (const GlobalMirror& member : group.members) {
                const SettingPtr original = global->getSetting(member.id);
                // An unknown id costs only its own mirror; the rest of the group is still
                // registered.
                if (!original) {
                    qWarning() << "Instance" << id() << "cannot mirror the global setting" << member.id;
                    continue;
                }
                if (member.passthrough)
                    settings->registerPassthrough(original, gate);
                else
                    settings->registerOverride(original, gate);
            }
        }
        // Set only when it differs, so loading an instance that already holds the value writes
        // nothing.
        if (settings->get("InstanceType").toString() != "OneSix")
            settings->set("InstanceType", "OneSix");
    }

    settings->registerSetting("JoinServerOnLaunch", false);
    settings->registerSetting("JoinServerOnLaunchAddress", "");
    settings->registerSetting("JoinWorldOnLaunch", "");
    settings->registerSetting("UseAccountForInstance", false);
    settings->registerSetting("InstanceAccountId", "");
    settings->registerSetting("ExportName", "");
    settings->registerSetting("ExportVersion", "1.0.0");
    settings->registerSetting("ExportSummary", "");
    settings->registerSetting("ExportAuthor", "");
    settings->registerSetting("ExportOptionalFiles", true);
    settings->registerSetting("ExportRecommendedRAM");
    settings->registerSetting("GlobalDataPacksEnabled", false);
    settings->registerSetting("GlobalDataPacksPath", "");
    settings->registerSetting("OverrideModDownloadLoaders", false);
    settings->registerSetting("ModDownloadLoaders", "[]");

    qDebug() << "Instance-type specific settings were loaded!";
    // Set before the context is updated, so a call that came back here from there would end at the
    // guard.
    m_specificSettingsLoaded = true;
    updateRuntimeContext();
}

void MinecraftInstance::updateRuntimeContext()
{
    // The context comes before the invalidation: the list reads it through
    // componentsRuntimeContext(), and a profile built between the two steps in the other order
    // would rest on the old values.
    m_runtimeContext.updateFromInstanceSettings(m_settings.get());
    m_components->invalidateLaunchProfile();
}

JavaVersion MinecraftInstance::getJavaVersion()
{
    // Parses the text kept in the settings and runs no Java to find out. The id is one of the
    // mirrors, so loadSpecificSettings() registers it only when there are global settings.
    return JavaVersion(settings()->get("JavaVersion").toString());
}

void MinecraftInstance::saveNow()
{
    m_components->saveNow();
}

QSet<QString> MinecraftInstance::traits() const
{
    const auto profile = m_components->cachedProfile();
    // With no cached profile the single trait "version-incomplete" stands in, so callers can tell
    // an unresolved instance from one whose profile has no traits.
    return profile ? profile->getTraits() : QSet<QString>{"version-incomplete"};
}

QString MinecraftInstance::gameRoot() const
{
    const QString visible = FS::PathCombine(instanceRoot(), "minecraft");
    const QString hidden = FS::PathCombine(instanceRoot(), ".minecraft");
    // The hidden folder wins only when it exists and the visible one does not. With both present,
    // or neither, as in a new instance, the answer is "minecraft". The disk is asked on each call,
    // so creating or renaming a folder can change every path built on this one.
    return QFileInfo::exists(hidden) && !QFileInfo::exists(visible) ? hidden : visible;
}

QString MinecraftInstance::binRoot() const
{
    return FS::PathCombine(gameRoot(), "bin");
}

QString MinecraftInstance::getNativePath() const
{
    // Lies beside the game folder, not in it, so it does not depend on which game folder name is
    // in use.
    return QDir(FS::PathCombine(instanceRoot(), "natives")).absolutePath();
}

QString MinecraftInstance::getLocalLibraryPath() const
{
    return QDir(FS::PathCombine(instanceRoot(), "libraries")).absolutePath();
}

QString MinecraftInstance::jarModsDir() const
{
    return QDir(FS::PathCombine(instanceRoot(), "jarmods")).absolutePath();
}

QString MinecraftInstance::modsRoot() const
{
    return FS::PathCombine(gameRoot(), "mods");
}

QString MinecraftInstance::coreModsDir() const
{
    return FS::PathCombine(gameRoot(), "coremods");
}

QString MinecraftInstance::nilModsDir() const
{
    return FS::PathCombine(gameRoot(), "nilmods");
}

QString MinecraftInstance::dataPacksDir()
{
    QString path = settings()->get("GlobalDataPacksPath").toString();
    if (path.isEmpty())
        path = "datapacks";
    // filePath() leaves an absolute path as it is and puts a relative one under the game folder:
    // "packs" gives "<game folder>/packs", "/srv/packs" stays, and an empty setting gives "<game
    // folder>/datapacks". GlobalDataPacksEnabled is not looked at here.
    return QDir(gameRoot()).filePath(path);
}

QString MinecraftInstance::resourcePacksDir() const
{
    return FS::PathCombine(gameRoot(), "resourcepacks");
}

QString MinecraftInstance::texturePacksDir() const
{
    return FS::PathCombine(gameRoot(), "texturepacks");
}

QString MinecraftInstance::shaderPacksDir() const
{
    return FS::PathCombine(gameRoot(), "shaderpacks");
}

QString MinecraftInstance::instanceConfigFolder() const
{
    return FS::PathCombine(gameRoot(), "config");
}

QString MinecraftInstance::libDir() const
{
    return FS::PathCombine(gameRoot(), "lib");
}

QString MinecraftInstance::worldDir() const
{
    return FS::PathCombine(gameRoot(), "saves");
}

QString MinecraftInstance::resourcesDir() const
{
    return FS::PathCombine(gameRoot(), "resources");
}

QString MinecraftInstance::getStatusbarDescription()
{
    QString version = m_components->getComponentVersion("net.minecraft");
    // Until resolution lands, reading the pack file stands in for the offline reload.
    if (version.isEmpty() && m_components->load().success)
        version = m_components->getComponentVersion("net.minecraft");
    QString description = tr("Minecraft %1").arg(version);
    if (settings()->get("ShowGameTime").toBool()) {
        const bool noDays = globalSettings() && globalSettings()->get("ShowGameTimeWithoutDays").toBool();
        // Both must be set: a launch time of zero would otherwise be shown as the date of the
        // epoch.
        if (lastTimePlayed() > 0 && lastLaunch() > 0) {
            const QString when = QLocale().toString(QDateTime::fromMSecsSinceEpoch(lastLaunch()), QLocale::ShortFormat);
            description += tr(", last played on %1 for %2").arg(when, Time::prettifyDuration(lastTimePlayed(), noDays));
        }
        if (totalTimePlayed() > 0)
            description += tr(", total played for %1").arg(Time::prettifyDuration(totalTimePlayed(), noDays));
    }
    // Stands outside the play time block, so a crash is told even when ShowGameTime is off.
    if (hasCrashed())
        description += tr(", has crashed.");
    return description;
}

// The game folders step goes first once the launch work brings it.
QList<Task::Ptr> MinecraftInstance::createUpdateTask()
{
    // Each call builds new tasks that are handed this instance as a plain pointer.
    return {makeShared<LibrariesTask>(this), makeShared<LegacyFMLLibrariesTask>(this),
            makeShared<AssetUpdateTask>(this)};
}

// The launch pipeline and the instance description come with the launch work; until then
// the instance opens, edits and exports but builds no launch.
shared_qobject_ptr<LaunchTask> MinecraftInstance::createLaunchTask(std::shared_ptr<AuthSession>,
                                                                   std::shared_ptr<MinecraftTarget>)
{
    return nullptr;
}

QStringList MinecraftInstance::getLogFileSearchPaths()
{
    return {FS::PathCombine(gameRoot(), "crash-reports"), FS::PathCombine(gameRoot(), "logs"), gameRoot()};
}

QStringList MinecraftInstance::verboseDescription(std::shared_ptr<AuthSession>, std::shared_ptr<MinecraftTarget>)
{
    return {tr("Minecraft %1").arg(m_components->getComponentVersion("net.minecraft"))};
}
