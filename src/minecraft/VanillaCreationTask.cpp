#include "VanillaCreationTask.h"

#include <QDir>

#include "minecraft/MinecraftInstance.h"
#include "settings/INISettingsObject.h"

VanillaCreationTask::VanillaCreationTask(const Net::Context& net, Meta::Context& metadata, BaseVersion::Ptr version)
    : m_net(net), m_metadata(metadata), m_gameVersion(std::move(version))
{}

VanillaCreationTask::VanillaCreationTask(const Net::Context& net,
                                         Meta::Context& metadata,
                                         BaseVersion::Ptr version,
                                         QString loaderUid,
                                         BaseVersion::Ptr loaderVersion)
    : m_net(net)
    , m_metadata(metadata)
    , m_gameVersion(std::move(version))
    , m_usingLoader(true)
    , m_loaderUid(std::move(loaderUid))
    , m_loaderVersion(std::move(loaderVersion))
{}

VanillaCreationTask::~VanillaCreationTask() = default;

std::unique_ptr<BaseInstance> VanillaCreationTask::createInstance()
{
    // The descriptor: a metadata version's name is its package's until its file is loaded.
    setStatus(tr("Creating instance from version %1").arg(m_gameVersion->descriptor()));

    // Held back from the start: the instance sets its id and type as it is made, and the file is written once.
    // The staging folder is new: there is no settings file to read yet.
    auto settings = std::make_unique<INISettingsObject>(QDir(stagingPath()).filePath("instance.cfg"), INIFile());
    settings->suspendSave();
    auto instance = std::make_unique<MinecraftInstance>(m_globalSettings, std::move(settings), stagingPath(), m_net,
                                                        m_metadata, nullptr);
    SettingsObject* instanceSettings = instance->settings();

    PackProfile* components = instance->getPackProfile();
    components->buildingFromScratch();
    components->setComponentVersion("net.minecraft", m_gameVersion->descriptor(), true);
    if (m_usingLoader)
        components->setComponentVersion(m_loaderUid, m_loaderVersion->descriptor(), false);
    // Written now: a skipped game file download still commits a complete instance.
    components->saveNow();

    instance->setName(name());
    instance->setIconKey(m_iconKey);
    instanceSettings->resumeSave();
    return instance;
}
