/*
 * Builds instance folders inside a temporary directory and loads them against one shared global
 * settings object. The constructor fills those settings first, since loadInstance() passes them to
 * the factory. A test usually writes a config with makeInstance(), loads it by the same id, then
 * reads the file back with configOnDisk(). Settings are written on a pool, so both that read and
 * the destructor wait for pending writes.
 */
#include "InstanceFixture.h"

#include <QDir>

#include "FixtureSettings.h"
#include "filesystem/PathUtils.h"
#include "instances/BaseInstance.h"
#include "instances/InstanceFactory.h"
#include "settings/INIFile.h"
#include "settings/INISettingsObject.h"
#include "tasks/DurableWrites.h"
#include "util/MainThreadCheck.h"

InstanceFixture::InstanceFixture()
{
    QDir(m_dir.path()).mkpath("instances");
    m_global = fixtureSettings(m_dir.filePath("quillmere-launcher.cfg"));
    registerInstanceGlobals(m_global.get());
}

InstanceFixture::~InstanceFixture()
{
    // The last saves land before the folder goes.
    m_global.reset();
    // Waiting after the reset also covers writes queued while the settings are destroyed; m_dir, a
    // member, is removed only after this body ends.
    DurableWrites::waitForAll(10000);
}

QString InstanceFixture::instancesPath() const
{
    return m_dir.filePath("instances");
}

void InstanceFixture::registerInstanceGlobals(SettingsObject* settings)
{
    settings->registerSetting("ShowGameTime", true);
    settings->registerSetting("RecordGameTime", true);
    settings->registerSetting({"PreLaunchCommand", "PreLaunchCmd"}, "");
    settings->registerSetting("WrapperCommand", "");
    settings->registerSetting({"PostExitCommand", "PostExitCmd"}, "");
    settings->registerSetting("ShowConsole", false);
    settings->registerSetting("AutoCloseConsole", false);
    settings->registerSetting("ShowConsoleOnError", true);
    settings->registerSetting("LogPrePostOutput", true);
    settings->registerSetting("ConsoleMaxLines", 100000);
    settings->registerSetting("ConsoleOverflowStop", true);
    settings->registerSetting("AutomaticJavaSwitch", false);
    settings->registerSetting("JvmArgs", "");
    settings->registerSetting("Env", "{}");
    settings->registerSetting("SkipModpackUpdatePrompt", false);
}

QString InstanceFixture::makeInstance(const QString& id, const QVariantMap& values) const
{
    // The fixture's own file: no work of the launcher's.
    const MainThreadCheck::AllowedHere allowed;
    const QString root = FS::PathCombine(instancesPath(), id);
    QDir().mkpath(root);
    INIFile ini;
    // For id "a" and a value name=A, this writes name to instances/a/instance.cfg, and the path of
    // instances/a is returned.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        ini.set(it.key(), it.value());
    ini.saveFile(FS::PathCombine(root, "instance.cfg"));
    return root;
}

std::unique_ptr<BaseInstance> InstanceFixture::loadInstance(const QString& id,
                                                            const InstanceFactory::Constructor& gameType) const
{
    const QString root = FS::PathCombine(instancesPath(), id);
    auto settings = fixtureSettings(FS::PathCombine(root, "instance.cfg"));
    settings->registerSetting("InstanceType", "");
    // The type is copied out before the settings are moved into the factory. A config without the
    // key gives the empty default.
    const QString type = settings->get("InstanceType").toString();
    auto instance = InstanceFactory::create(gameType, type, m_global.get(), std::move(settings), root);
    takeFolderLook(*instance);
    return instance;
}

void InstanceFixture::takeFolderLook(BaseInstance& instance)
{
    const MainThreadCheck::AllowedHere allowed;
    // An instance may offer no look, and is then left alone. Otherwise the look runs at once on
    // the calling thread and its result goes straight back.
    if (const auto look = instance.folderLook())
        instance.takeFolderLook(look());
}

QVariantMap InstanceFixture::configOnDisk(const QString& id) const
{
    // Settings are written on the pool: what is on disk once they landed.
    DurableWrites::waitForAll(10000);
    const MainThreadCheck::AllowedHere allowed;
    // A fresh INIFile reads the file itself, so the result does not depend on settings objects
    // still in memory.
    INIFile ini;
    ini.loadFile(FS::PathCombine(instancesPath(), id, "instance.cfg"));
    QVariantMap out;
    for (auto it = ini.cbegin(); it != ini.cend(); ++it)
        out.insert(it.key(), it.value());
    return out;
}
