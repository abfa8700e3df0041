#pragma once

#include <QDir>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "accounts/AuthSession.h"
#include "gamefiles/GameFilesOwner.h"
#include "instances/BaseInstance.h"
#include "launch/LaunchScript.h"
#include "launch/MinecraftTarget.h"
#include "launch/TokenReplacement.h"
#include "minecraft/GameFolders.h"
#include "minecraft/LaunchFacts.h"
#include "minecraft/ResourceFolderSet.h"
#include "versionfiles/JavaVersion.h"
#include "versionmodel/PackProfile.h"
#include "versionmodel/PackProfileOwner.h"

class WorldList;
namespace Meta {
class Context;
}  // namespace Meta
namespace ModPlatform {
class PlatformRegistry;
}  // namespace ModPlatform

// The game instance: a BaseInstance with the game's own settings (override groups over the global ones),
// the component list kept in "ovx-pack.json" and the folder layout of the game inside the instance folder.
class ModFolderModel;
class ResourceFolderModel;
class ResourcePackFolderModel;
class TexturePackFolderModel;
class ShaderPackFolderModel;
class DataPackFolderModel;
struct ResourceKind;

class MinecraftInstance : public BaseInstance, public PackProfileOwner, public GameFilesOwner
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MinecraftInstance)
public:
    // The network and metadata contexts (not owned) are what the instance's downloads and components use;
    // both must outlive it. So must the platforms its folder models read and look up with; null for an
    // instance that never lists its folders.
    MinecraftInstance(SettingsObject* globalSettings,
                      std::unique_ptr<SettingsObject> settings,
                      const QString& rootDir,
                      const Net::Context& net,
                      Meta::Context& metadata,
                      const ModPlatform::PlatformRegistry* platforms);
    ~MinecraftInstance() override;

    void saveNow() override;
    void holdWrites() override;
    void releaseWrites(bool replaced) override;
    QString gameRoot() const override;
    QString modsRoot() const override;
    QSet<QString> traits() const override;
    void loadSpecificSettings() override;
    QList<Task::Ptr> createUpdateTask() override;
    Task::Ptr createLoadAndCheckTask() override;
    shared_qobject_ptr<LaunchTask> createLaunchTask(std::shared_ptr<AuthSession> session,
                                                    std::shared_ptr<MinecraftTarget> target,
                                                    const LaunchHost* launchHost) override;
    QProcessEnvironment createEnvironment() override;
    QProcessEnvironment createLaunchEnvironment() override;
    QStringList getLogFileSearchPaths() override;
    QString getStatusbarDescription() override;
    QString instanceConfigFolder() const override;
    QMap<QString, QString> getVariables() override;
    QString typeName() const override { return "Minecraft"; }
    void updateRuntimeContext() override;
    bool canEdit() const override { return true; }
    bool canExport() const override { return true; }
    QStringList verboseDescription(std::shared_ptr<AuthSession> session,
                                   std::shared_ptr<MinecraftTarget> target) override;

    // Launch inputs. The class path, natives, main class and jar mods need the launch profile; the launch asks
    // for them only after it has built one.
    QStringList getClassPath() const;
    QStringList getNativeJars() const;
    QString getMainClass() const;
    // The file of each jar mod, in profile order.
    QStringList getJarModFiles() const;
    // The user's JVM arguments, then the jar-mod flags, the profile's own arguments, agents and native overrides.
    QStringList extraArguments() override;
    // Every JVM argument, one per entry: never joined into a command text, so no value can add arguments.
    QStringList javaArguments();
    bool shouldApplyOnlineFixes();
    // "legacy" or "standard": which entry mode the game's entry point runs.
    QString getLauncher();
    TokenMapping makeProfileVarMapping(const std::shared_ptr<LaunchProfile>& profile) const;
    QStringList processMinecraftArgs(const AuthSession::Ptr& session, const MinecraftTarget::Ptr& target) const;
    // Fails when no launch profile can be built or a value would break the script's lines.
    LaunchScript createLaunchScript(const AuthSession::Ptr& session, const MinecraftTarget::Ptr& target);
    // What the arguments and the script need looked up on disk; a launch has it answered on the pool and
    // hands the answer back before it describes the game. Until then no named file is left out, and the
    // assets folder is the index's virtual folder.
    LaunchFacts::Question launchFactsQuestion();
    void setLaunchFacts(std::optional<LaunchFacts> facts);

    JavaVersion getJavaVersion();
    // Made on first use: a long instance list holds many instances whose components a session never reads.
    PackProfile* getPackProfile() const override;

    // The instance's folder layout.
    GameFolders folders() const;
    // The game folder's name is looked up at the first ask and again before every launch.
    std::function<QVariant()> folderLook() const override;
    // The same look at any instance folder, for a list that reads instances before their objects are made.
    static QVariant folderLookAt(const QString& instanceRoot);
    void takeFolderLook(const QVariant& look) override;
    QString binRoot() const;
    QString getNativePath() const;
    QString getLocalLibraryPath() const override;
    QString jarModsDir() const override;
    QDir jarmodsPath() const { return QDir(jarModsDir()); }
    QString coreModsDir() const;
    QString nilModsDir() const;
    QString dataPacksDir();
    QString resourcePacksDir() const;
    QString texturePacksDir() const;
    QString shaderPacksDir() const;
    QString libDir() const override;
    QString worldDir() const;
    // The worlds of the game folder; made on first use and owned by the instance.
    WorldList* worldList();
    QString resourcesDir() const;

    // The resource folder models, each made on first use and kept; the data pack model exists only while data
    // packs are enabled and is made again after any change of their settings.
    ModFolderModel* loaderModList();
    ModFolderModel* coreModList();
    ModFolderModel* nilModList();
    ResourcePackFolderModel* resourcePackList();
    TexturePackFolderModel* texturePackList();
    ShaderPackFolderModel* shaderPackList();
    DataPackFolderModel* dataPackList();
    // The folder models of the kind rows that have one now: the built-in rows in their order (a row turned off
    // has none), then those of other rows made so far.
    QList<ResourceFolderModel*> resourceLists();
    // The index folders of the models resourceLists() answers, from the folder layout alone: no model is made
    // and the disk is not looked at. A row whose metadata lies beside its files has none.
    QStringList resourceIndexFolders();
    // The folder model of a kind, made on first use and kept; null for a kind listed by a model of its own and
    // while the kind's enabling setting is off. The model is made again after any change of the kind's settings.
    ResourceFolderModel* folderModel(const ResourceKind& kind);
    // The kind's folder: its folder setting when set, else its folder, under the game root.
    QString kindFolder(const ResourceKind& kind);
    // Registers the row's enabling and folder settings with their defaults where they are not registered yet.
    void registerKindSettings(const ResourceKind& kind);
    // Installs a file of a row listed by a model of its own through that list, as installWorld does (`failed`
    // hears why it did not land while `context` lives); false when the row has no such list.
    bool installIntoOwnList(const ResourceKind& kind,
                            const QFileInfo& file,
                            QObject* context,
                            std::function<void(const QString& reason)> failed);

    // Component list owner
    QString componentsRoot() const override { return instanceRoot(); }
    QString componentsLogName() const override { return name(); }
    RuntimeContext componentsRuntimeContext() const override { return runtimeContext(); }
    bool isGameRunning() const override { return isRunning(); }
    Meta::Index* metadataIndex() const override;

    // Game files owner
    QString gameFilesName() const override { return name(); }
    const SettingsObject* gameFilesSettings() const override { return globalSettings(); }
    const Net::Context& gameFilesNetwork() const override { return m_net; }
    shared_qobject_ptr<AssetIndexPrefetch> assetIndexPrefetch() const override { return m_assetIndexPrefetch; }
    Meta::Context& metadata() const { return m_metadata; }

    // Asks for the asset index of the game version last resolved, from its local copy, while the component
    // list resolves; nothing when such a request runs already or the version has no local copy.
    void prefetchAssetIndex();

protected:
    void stopWork() override;

private:
    QString windowParams();
    bool launchFoundFile(const QString& file) const;

    const Net::Context& m_net;
    Meta::Context& m_metadata;
    // The list that exists already, or none; any thread may ask.
    PackProfile* madeComponents() const;

    // Guards the making of the list, which any thread may ask for first, and its reading before it is made.
    mutable std::mutex m_componentsGuard;
    mutable bool m_componentsMade = false;
    mutable std::unique_ptr<PackProfile> m_components;
    ResourceFolderSet m_resourceFolders;
    std::unique_ptr<WorldList> m_worldList;
    shared_qobject_ptr<AssetIndexPrefetch> m_assetIndexPrefetch;
    // The current launch's; none before its look.
    std::optional<LaunchFacts> m_launchFacts;
    enum class GameFolderName : int { NotLooked, Visible, Hidden };
    // Any thread may ask for the game folder.
    mutable std::atomic<GameFolderName> m_gameFolderName{GameFolderName::NotLooked};
};
