#include "MinecraftInstance.h"

#include "resources/DataPackFolderModel.h"
#include "resources/ModFolderModel.h"
#include "resources/ResourceFolderModel.h"
#include "resources/ResourceKinds.h"
#include "resources/ResourcePackFolderModel.h"
#include "resources/ShaderPackFolderModel.h"
#include "resources/TexturePackFolderModel.h"

#include <QDebug>
#include <QLocale>

#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "filesystem/PathUtils.h"
#include "gamefiles/AssetIndexPrefetch.h"
#include "gamefiles/AssetUpdateTask.h"
#include "gamefiles/LegacyFMLLibrariesTask.h"
#include "gamefiles/LibrariesTask.h"
#include "instances/IconList.h"
#include "launch/CensorFilter.h"
#include "launch/LaunchHost.h"
#include "launch/LaunchTask.h"
#include "launch/TaskStepWrapper.h"
#include "launch/steps/ClaimAccount.h"
#include "launch/steps/CreateGameFolders.h"
#include "launch/steps/LookupServerAddress.h"
#include "launch/steps/PostLaunchCommand.h"
#include "launch/steps/PreLaunchCommand.h"
#include "launch/steps/PrintInstanceInfo.h"
#include "launch/steps/QuitAfterGameStop.h"
#include "launch/steps/ScanModFolders.h"
#include "launch/steps/TextPrint.h"
#include "meta/MetaContext.h"
#include "minecraft/launch/AutoInstallJava.h"
#include "minecraft/launch/CheckJava.h"
#include "minecraft/launch/EnsureAvailableMemory.h"
#include "minecraft/launch/EnsureOfflineLibraries.h"
#include "minecraft/launch/ExtractNatives.h"
#include "minecraft/launch/FoldersTask.h"
#include "minecraft/launch/LauncherPartLaunch.h"
#include "minecraft/launch/LookUpLaunchFiles.h"
#include "minecraft/launch/MinecraftLoadAndCheck.h"
#include "minecraft/launch/ModMinecraftJar.h"
#include "minecraft/launch/ReconstructAssets.h"
#include "minecraft/launch/VerifyJavaInstall.h"
#include "minecraft/launch/WriteGameIcon.h"
#include "util/Time.h"
#include "versionmodel/ComponentUpdateTask.h"
#include "worlds/WorldList.h"

namespace {
struct GlobalMirror
{
    const char* id;
    bool passthrough = false;
};

// The override groups, each behind its gate; without global settings none of them is registered.
struct OverrideGroup
{
    const char* gate;
    bool registerGate;
    QList<GlobalMirror> members;
};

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
                                     const QString& rootDir,
                                     const Net::Context& net,
                                     Meta::Context& metadata,
                                     const ModPlatform::PlatformRegistry* platforms)
    : BaseInstance(globalSettings, std::move(settings), rootDir)
    , m_net(net)
    , m_metadata(metadata)
    , m_resourceFolders(this, net, platforms)
{}

// The component list goes first: its last save still asks the instance for its folder.
MinecraftInstance::~MinecraftInstance()
{
    m_worldList.reset();
    m_resourceFolders.clear();
    m_components.reset();
}

PackProfile* MinecraftInstance::getPackProfile() const
{
    const std::lock_guard lock(m_componentsGuard);
    // Made once: a list dropped at the end is not made again.
    if (!m_componentsMade) {
        m_componentsMade = true;
        auto* owner = const_cast<MinecraftInstance*>(this);
        m_components = std::make_unique<PackProfile>(owner);
        // The list lives where the instance lives, whichever thread first asked for it.
        if (m_components->thread() != thread())
            m_components->moveToThread(thread());
        connect(owner, &BaseInstance::runningStatusChanged, m_components.get(), &PackProfile::disableInteraction);
    }
    return m_components.get();
}

PackProfile* MinecraftInstance::madeComponents() const
{
    const std::lock_guard lock(m_componentsGuard);
    return m_components.get();
}

Meta::Index* MinecraftInstance::metadataIndex() const
{
    return m_metadata.metadataIndex();
}

void MinecraftInstance::loadSpecificSettings()
{
    if (m_specificSettingsLoaded)
        return;
    SettingsObject* settings = m_settings.get();
    settings->registerSetting("OverrideJavaLocation", false);
    settings->registerSetting("OverrideJavaArgs", false);
    settings->registerSetting("AutomaticJava", false);

    if (SettingsObject* global = globalSettings()) {
        for (const OverrideGroup& group : overrideGroups()) {
            const SettingPtr gate =
                group.registerGate ? settings->registerSetting(group.gate, false) : settings->getSetting(group.gate);
            for (const GlobalMirror& member : group.members) {
                const SettingPtr original = global->getSetting(member.id);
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
    // The folder set follows the rows' settings; rows registered besides these bring theirs when first asked about.
    for (const ResourceKind* kind : ResourceKinds::builtIn())
        registerKindSettings(*kind);
    settings->registerSetting("OverrideModDownloadLoaders", false);
    settings->registerSetting("ModDownloadLoaders", "[]");

    qDebug() << "Instance-type specific settings were loaded!";
    m_specificSettingsLoaded = true;
    updateRuntimeContext();
}

void MinecraftInstance::updateRuntimeContext()
{
    m_runtimeContext.updateFromInstanceSettings(m_settings.get());
    // A list not made yet has no profile to drop.
    if (PackProfile* components = madeComponents())
        components->invalidateLaunchProfile();
}

JavaVersion MinecraftInstance::getJavaVersion()
{
    return JavaVersion(settings()->get("JavaVersion").toString());
}

void MinecraftInstance::saveNow()
{
    m_settings->retryFailedSave();
    if (PackProfile* components = madeComponents())
        components->saveNow();
}

void MinecraftInstance::holdWrites()
{
    BaseInstance::holdWrites();
    if (m_components)
        m_components->holdSaves();
}

void MinecraftInstance::releaseWrites(bool replaced)
{
    if (currentStatus() == Gone)
        return;
    if (m_components)
        m_components->releaseSaves(replaced);
    BaseInstance::releaseWrites(replaced);
}

void MinecraftInstance::stopWork()
{
    BaseInstance::stopWork();
    if (PackProfile* components = madeComponents())
        components->holdSaves();
    m_resourceFolders.stopWatching();
}

QSet<QString> MinecraftInstance::traits() const
{
    PackProfile* components = madeComponents();
    const auto profile = components ? components->cachedProfile() : nullptr;
    return profile ? profile->getTraits() : QSet<QString>{"version-incomplete"};
}

QString MinecraftInstance::gameRoot() const
{
    return folders().gameRoot();
}

GameFolders MinecraftInstance::folders() const
{
    GameFolderName name = m_gameFolderName.load();
    if (name == GameFolderName::NotLooked) {
        name = GameFolders::usesHiddenGameFolder(instanceRoot()) ? GameFolderName::Hidden : GameFolderName::Visible;
        m_gameFolderName.store(name);
    }
    return GameFolders(instanceRoot(), name == GameFolderName::Hidden);
}

std::function<QVariant()> MinecraftInstance::folderLook() const
{
    return [root = instanceRoot()] { return folderLookAt(root); };
}

QVariant MinecraftInstance::folderLookAt(const QString& instanceRoot)
{
    return QVariant(GameFolders::usesHiddenGameFolder(instanceRoot));
}

void MinecraftInstance::takeFolderLook(const QVariant& look)
{
    if (look.isValid())
        m_gameFolderName.store(look.toBool() ? GameFolderName::Hidden : GameFolderName::Visible);
}

QString MinecraftInstance::binRoot() const
{
    return folders().bin();
}

QString MinecraftInstance::getNativePath() const
{
    return GameFolders::natives(instanceRoot());
}

QString MinecraftInstance::getLocalLibraryPath() const
{
    return GameFolders::localLibraries(instanceRoot());
}

QString MinecraftInstance::jarModsDir() const
{
    return GameFolders::jarMods(instanceRoot());
}

QString MinecraftInstance::modsRoot() const
{
    return folders().mods();
}

QString MinecraftInstance::coreModsDir() const
{
    return folders().coreMods();
}

QString MinecraftInstance::nilModsDir() const
{
    return folders().nilMods();
}

QString MinecraftInstance::dataPacksDir()
{
    return kindFolder(ResourceKinds::dataPacks());
}

void MinecraftInstance::registerKindSettings(const ResourceKind& kind)
{
    SettingsObject* settings = m_settings.get();
    if (!kind.enabledSetting.isEmpty() && !settings->contains(kind.enabledSetting))
        settings->registerSetting(kind.enabledSetting, kind.enabledByDefault);
    if (!kind.folderSetting.isEmpty() && !settings->contains(kind.folderSetting))
        settings->registerSetting(kind.folderSetting, QString());
}

bool MinecraftInstance::installIntoOwnList(const ResourceKind& kind,
                                           const QFileInfo& file,
                                           QObject* context,
                                           std::function<void(const QString&)> failed)
{
    // The worlds are the one row listed by a model of its own.
    if (kind.id != ResourceKinds::worlds().id)
        return false;
    worldList()->installWorld(file, context, std::move(failed));
    return true;
}

QString MinecraftInstance::kindFolder(const ResourceKind& kind)
{
    registerKindSettings(kind);
    // The loader mods follow the instance's mods root, which a kind of instance may place elsewhere.
    if (kind.id == ResourceKinds::mods().id)
        return modsRoot();
    if (kind.folderSetting.isEmpty())
        return FS::PathCombine(gameRoot(), kind.folder);
    // A set folder may be relative to the game root or absolute.
    const QString path = settings()->get(kind.folderSetting).toString();
    return QDir(gameRoot()).filePath(path.isEmpty() ? kind.folder : path);
}

ResourceFolderModel* MinecraftInstance::folderModel(const ResourceKind& kind)
{
    registerKindSettings(kind);
    return m_resourceFolders.model(kind);
}

ModFolderModel* MinecraftInstance::loaderModList()
{
    return static_cast<ModFolderModel*>(folderModel(ResourceKinds::mods()));
}

ModFolderModel* MinecraftInstance::coreModList()
{
    return static_cast<ModFolderModel*>(folderModel(ResourceKinds::coreMods()));
}

ModFolderModel* MinecraftInstance::nilModList()
{
    return static_cast<ModFolderModel*>(folderModel(ResourceKinds::nilMods()));
}

ResourcePackFolderModel* MinecraftInstance::resourcePackList()
{
    return static_cast<ResourcePackFolderModel*>(folderModel(ResourceKinds::resourcePacks()));
}

TexturePackFolderModel* MinecraftInstance::texturePackList()
{
    return static_cast<TexturePackFolderModel*>(folderModel(ResourceKinds::texturePacks()));
}

ShaderPackFolderModel* MinecraftInstance::shaderPackList()
{
    return static_cast<ShaderPackFolderModel*>(folderModel(ResourceKinds::shaderPacks()));
}

DataPackFolderModel* MinecraftInstance::dataPackList()
{
    return static_cast<DataPackFolderModel*>(folderModel(ResourceKinds::dataPacks()));
}

QList<ResourceFolderModel*> MinecraftInstance::resourceLists()
{
    QList<ResourceFolderModel*> lists;
    QStringList ids;
    for (const ResourceKind* kind : ResourceKinds::builtIn()) {
        ids.append(kind->id);
        if (ResourceFolderModel* model = folderModel(*kind))
            lists.append(model);
    }
    // Rows registered besides the built-in ones are known by the models made for them.
    for (const ResourceKind& kind : m_resourceFolders.madeKinds()) {
        if (ids.contains(kind.id))
            continue;
        if (ResourceFolderModel* model = folderModel(kind))
            lists.append(model);
    }
    return lists;
}

QStringList MinecraftInstance::resourceIndexFolders()
{
    QList<ResourceKind> kinds;
    QStringList ids;
    for (const ResourceKind* kind : ResourceKinds::builtIn()) {
        ids.append(kind->id);
        kinds.append(*kind);
    }
    for (const ResourceKind& kind : m_resourceFolders.madeKinds())
        if (!ids.contains(kind.id))
            kinds.append(kind);
    QStringList folders;
    for (const ResourceKind& kind : std::as_const(kinds)) {
        registerKindSettings(kind);
        if (kind.ownList || kind.metadataBesideFiles)
            continue;
        if (!kind.enabledSetting.isEmpty() && !settings()->get(kind.enabledSetting).toBool())
            continue;
        folders.append(QDir::cleanPath(QDir(kindFolder(kind)).absolutePath() + "/.index"));
    }
    return folders;
}

QString MinecraftInstance::resourcePacksDir() const
{
    return folders().resourcePacks();
}

QString MinecraftInstance::texturePacksDir() const
{
    return folders().texturePacks();
}

QString MinecraftInstance::shaderPacksDir() const
{
    return folders().shaderPacks();
}

QString MinecraftInstance::instanceConfigFolder() const
{
    return folders().config();
}

QString MinecraftInstance::libDir() const
{
    return folders().lib();
}

QString MinecraftInstance::worldDir() const
{
    return folders().worlds();
}

WorldList* MinecraftInstance::worldList()
{
    if (!m_worldList)
        m_worldList = std::make_unique<WorldList>(worldDir(), instanceRoot());
    return m_worldList.get();
}

QString MinecraftInstance::resourcesDir() const
{
    return folders().resources();
}

QString MinecraftInstance::getStatusbarDescription()
{
    PackProfile* components = getPackProfile();
    const QString version = components->getComponentVersion("net.minecraft");
    // A list that was never read is read and resolved on the pool; the description follows once it is.
    if (version.isEmpty() && !components->isLoaded()) {
        components->reload(Net::Mode::Offline);
        if (const auto task = components->getCurrentTask())
            connect(task.get(), &ComponentUpdateTask::listRead, this, [this] { emit propertiesChanged(this); });
    }
    QString description = tr("Minecraft %1").arg(version);
    if (settings()->get("ShowGameTime").toBool()) {
        const bool noDays = globalSettings() && globalSettings()->get("ShowGameTimeWithoutDays").toBool();
        if (lastTimePlayed() > 0 && lastLaunch() > 0) {
            const QString when = QLocale().toString(QDateTime::fromMSecsSinceEpoch(lastLaunch()), QLocale::ShortFormat);
            description += tr(", last played on %1 for %2").arg(when, Time::prettifyDuration(lastTimePlayed(), noDays));
        }
        if (totalTimePlayed() > 0)
            description += tr(", total played for %1").arg(Time::prettifyDuration(totalTimePlayed(), noDays));
    }
    if (hasCrashed())
        description += tr(", has crashed.");
    return description;
}

void MinecraftInstance::prefetchAssetIndex()
{
    if (m_assetIndexPrefetch && m_assetIndexPrefetch->isRunning())
        return;
    const QString version = getPackProfile()->getComponentVersion("net.minecraft");
    if (version.isEmpty() || !FS::ConfinedPath::isOneName(version + ".json"))
        return;
    const FS::ConfinedPath copy(m_metadata.localFolder(), "net.minecraft/" + version + ".json");
    if (!copy.isValid())
        return;
    m_assetIndexPrefetch = makeShared<AssetIndexPrefetch>(this, copy.path());
    m_assetIndexPrefetch->start();
}

QList<Task::Ptr> MinecraftInstance::createUpdateTask()
{
    return {makeShared<FoldersTask>(this), makeShared<LibrariesTask>(this), makeShared<LegacyFMLLibrariesTask>(this),
            makeShared<AssetUpdateTask>(this)};
}

Task::Ptr MinecraftInstance::createLoadAndCheckTask()
{
    return makeShared<MinecraftLoadAndCheck>(this, Net::Mode::Online);
}

shared_qobject_ptr<LaunchTask> MinecraftInstance::createLaunchTask(std::shared_ptr<AuthSession> session,
                                                                   std::shared_ptr<MinecraftTarget> target,
                                                                   const LaunchHost* launchHost)
{
    updateRuntimeContext();
    // Another launch's look says nothing about this one.
    setLaunchFacts(std::nullopt);
    auto task = LaunchTask::create(this, launchHost);
    LaunchTask* launch = task.get();
    const LaunchHost& host = task->host();

    SettingsObject* global = globalSettings();
    const bool communityInstance =
        global && global->contains("QuillmereInstanceId") && global->get("QuillmereInstanceId").toString() == id();
    const bool offline = session && session->launch_mode == LaunchMode::Offline;
    task->appendStep(
        makeShared<TextPrint>(launch, "Minecraft folder is:\n  " + gameRoot() + "\n", MessageLevel::Launcher));
    task->appendStep(makeShared<CreateGameFolders>(launch));
    // The icon goes into the game folder, which may not exist before the first launch.
    if (const IconList* icons = host.icons(); icons && !communityInstance)
        task->appendStep(
            makeShared<WriteGameIcon>(launch, icons->drawIcon(iconKey()), FS::PathCombine(gameRoot(), "icon.png")));

    // A target from the caller wins over the instance's own join settings.
    if (!target && settings()->get("JoinServerOnLaunch").toBool()) {
        const QString address = settings()->get("JoinServerOnLaunchAddress").toString();
        const QString world = settings()->get("JoinWorldOnLaunch").toString();
        if (!address.isEmpty())
            target = MinecraftTarget::parse(address, false);
        else if (!world.isEmpty())
            target = MinecraftTarget::parse(world, true);
    }
    if (target && !target->address.isEmpty() && target->port == MinecraftTarget::defaultPort) {
        auto lookup = makeShared<LookupServerAddress>(launch);
        lookup->setLookupAddress(target->address);
        lookup->setOutputAddressPtr(target);
        task->appendStep(lookup);
    }

    // Copies that check out against each other need no round trip before the game starts.
    task->appendStep(makeShared<TaskStepWrapper>(
        launch, makeShared<MinecraftLoadAndCheck>(this, offline ? Net::Mode::Offline : Net::Mode::Online,
                                                  MetadataCopies::VerifiedFirst)));
    task->appendStep(makeShared<AutoInstallJava>(launch, this, host.javaList()));
    task->appendStep(makeShared<CheckJava>(launch, this));
    task->appendStep(makeShared<VerifyJavaInstall>(launch, this));
    if (!getPreLaunchCommand().isEmpty()) {
        auto command = makeShared<PreLaunchCommand>(launch);
        command->setWorkingDirectory(gameRoot());
        task->appendStep(command);
    }
    if (offline) {
        task->appendStep(makeShared<EnsureOfflineLibraries>(launch, this));
    } else {
        task->appendStep(makeShared<ClaimAccount>(launch, session));
        for (const Task::Ptr& update : createUpdateTask())
            task->appendStep(makeShared<TaskStepWrapper>(launch, update));
    }
    task->appendStep(makeShared<ModMinecraftJar>(launch, this));
    task->appendStep(
        makeShared<ScanModFolders>(launch, QList<ResourceFolderModel*>{loaderModList(), coreModList(), nilModList()}));
    task->appendStep(makeShared<EnsureAvailableMemory>(launch, this));
    task->appendStep(makeShared<LookUpLaunchFiles>(launch, this));
    task->appendStep(makeShared<PrintInstanceInfo>(launch, session, target));
    task->appendStep(makeShared<ExtractNatives>(launch, this));
    task->appendStep(makeShared<ReconstructAssets>(launch, this));
    auto game = makeShared<LauncherPartLaunch>(launch, this);
    game->setWorkingDirectory(gameRoot());
    game->setAuthSession(session);
    game->setTargetToJoin(target);
    task->appendStep(game);
    if (!getPostExitCommand().isEmpty()) {
        auto command = makeShared<PostLaunchCommand>(launch);
        command->setWorkingDirectory(gameRoot());
        task->appendStep(command);
    }
    if (session)
        task->setCensorFilter(createCensorFilterFromSession(session));
    if (settings()->get("QuitAfterGameStop").toBool())
        task->appendStep(makeShared<QuitAfterGameStop>(launch));

    setLaunchTask(task);
    return task;
}

QStringList MinecraftInstance::getLogFileSearchPaths()
{
    return folders().logSearchPaths();
}
