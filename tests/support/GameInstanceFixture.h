#pragma once

#include <QVariantMap>
#include <memory>

#include "FixtureSettings.h"
#include "InstanceFixture.h"
#include "filesystem/PathUtils.h"
#include "meta/MetaContext.h"
#include "minecraft/MinecraftInstance.h"
#include "modplatform/PlatformRegistry.h"
#include "net/NetContext.h"
#include "settings/INISettingsObject.h"
#include "util/SharedQObjectPtr.h"
#include "versionfiles/VersionFile.h"
#include "versionmodel/Component.h"

// A data folder whose global settings hold every launcher-wide key a game instance mirrors.
class GameFixture : public InstanceFixture
{
public:
    GameFixture()
    {
        const QVariantMap keys{
            {"JavaPath", ""},
            {"JvmArgs", ""},
            {"IgnoreJavaCompatibility", false},
            {"JavaSignature", ""},
            {"JavaArchitecture", ""},
            {"JavaRealArchitecture", ""},
            {"JavaVersion", ""},
            {"JavaVendor", ""},
            {"LaunchMaximized", false},
            {"MinecraftWinWidth", 854},
            {"MinecraftWinHeight", 480},
            {"MinMemAlloc", 512},
            {"MaxMemAlloc", 4096},
            {"PermGen", 128},
            {"LowMemWarning", true},
            {"UseNativeOpenAL", false},
            {"CustomOpenALPath", ""},
            {"UseNativeGLFW", false},
            {"CustomGLFWPath", ""},
            {"EnableFeralGamemode", false},
            {"EnableMangoHud", false},
            {"UseDiscreteGpu", false},
            {"UseZink", false},
            {"CloseAfterLaunch", false},
            {"QuitAfterGameStop", false},
            {"OnlineFixes", false},
            {"Env", "{}"},
            {"ShowGameTimeWithoutDays", false},
        };
        for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
            if (!globalSettings()->contains(it.key()))
                globalSettings()->registerSetting(it.key(), it.value());
        }
    }

    // Instances opened afterwards download and resolve through these (not owned; they outlive the
    // instances). Until then: built-in answers, no network, an index that cannot fetch.
    void useContexts(const Net::Context& net, Meta::Context& metadata)
    {
        m_net = &net;
        m_metadata = &metadata;
    }
    const Net::Context& net() const { return *m_net; }
    Meta::Context& metadata() const { return *m_metadata; }
    // The platforms instances opened afterwards read and look up with; the built-in ones until changed.
    ModPlatform::PlatformRegistry& platforms() { return m_platforms; }

    std::unique_ptr<MinecraftInstance> open(const QString& id, const QVariantMap& values = {}, bool withGlobals = true)
    {
        const QString root = makeInstance(id, values);
        auto instance = std::make_unique<MinecraftInstance>(withGlobals ? globalSettings() : nullptr,
                                                            fixtureSettings(FS::PathCombine(root, "instance.cfg")),
                                                            root, *m_net, *m_metadata, &m_platforms);
        takeFolderLook(*instance);
        return instance;
    }

    // A release of the game with the given main class, game argument text and traits.
    static VersionFile::Ptr gameVersion(const QString& mainClass, const QString& arguments, const QSet<QString>& traits)
    {
        auto file = std::make_shared<VersionFile>();
        file->uid = "net.minecraft";
        file->name = "Game";
        file->version = "1.20.1";
        file->id = "1.20.1";
        file->type = "release";
        file->mainClass = mainClass;
        file->minecraftArguments = arguments;
        file->traits = traits;
        return file;
    }

    // Gives the instance one component whose version file is `file`, so its launch profile is that file.
    static void useVersionFile(MinecraftInstance& instance, VersionFile::Ptr file)
    {
        PackProfile* components = instance.getPackProfile();
        components->buildingFromScratch();
        const QString uid = file->uid;
        components->appendComponent(makeShared<Component>(components, uid, std::move(file)));
    }

private:
    Net::Context m_builtInNet;
    Meta::Context m_builtInMetadata{m_builtInNet};
    const Net::Context* m_net = &m_builtInNet;
    Meta::Context* m_metadata = &m_builtInMetadata;
    ModPlatform::PlatformRegistry m_platforms = ModPlatform::PlatformRegistry::builtIn();
};
