#include "LegacyFTBPackInstallTask.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScopeGuard>

#include "archive/ArchiveReader.h"
#include "archive/OvxZip.h"
#include "filesystem/BoundedRead.h"
#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/PathUtils.h"
#include "minecraft/MinecraftInstance.h"
#include "modpacks/ModpackLogging.h"
#include "modpacks/legacyftb/LegacyFTBUrls.h"
#include "net/ApiDownload.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "settings/INISettingsObject.h"
#include "tasks/SerialPoolQueue.h"
#include "versionfiles/GradleSpecifier.h"

namespace LegacyFTB {
namespace {
QStringList legacyFtbPackPathParts(const Modpack& pack, const QString& version)
{
    return {pack.dir, QString(version).replace('.', '_'), pack.url};
}

// "pack.json" is a version file of a few hundred KiB.
constexpr qint64 legacyFtbMaxPackJsonBytes = qint64(16) << 20;

struct Extraction
{
    QStringList written;
    std::optional<QString> error;
};

// The Forge version named by the first library of "pack.json" whose name starts with "net.minecraftforge".
std::optional<QString> legacyFtbForgeVersion(const QByteArray& packJson, const QString& mcVersion)
{
    const QJsonArray libraries = QJsonDocument::fromJson(packJson).object().value("libraries").toArray();
    for (const QJsonValue& library : libraries) {
        const QString name = library.toObject().value("name").toString();
        if (!name.startsWith("net.minecraftforge"))
            continue;
        QString version = GradleSpecifier(name).version();
        if (!mcVersion.isEmpty())
            version.remove(mcVersion);
        return version.remove('-');
    }
    return std::nullopt;
}

// The files directly inside `folder`, by name, so the jar mods patch the game in the same order everywhere.
QStringList legacyFtbJarMods(const QString& folder)
{
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    QStringList paths;
    for (const QFileInfo& file : files) {
        qCDebug(modpackLogC) << "Jarmod:" << file.fileName();
        paths.append(file.absoluteFilePath());
    }
    return paths;
}
}  // namespace

PackInstallTask::PackInstallTask(const PackServices& services, Modpack pack, QString version)
    : m_services(services), m_pack(std::move(pack)), m_chosenVersion(std::move(version))
{}

PackInstallTask::~PackInstallTask() = default;

std::optional<QString> PackInstallTask::relativePackPath(const Modpack& pack, const QString& version)
{
    const QStringList parts = legacyFtbPackPathParts(pack, version);
    for (const QString& part : parts) {
        if (!FS::ConfinedPath::isOneName(part))
            return std::nullopt;
    }
    return parts.join('/');
}

bool PackInstallTask::abort()
{
    if (!isRunning())
        return false;
    // The extraction ends as aborted once its worker has stopped writing into the staging folder.
    if (m_work.isRunning()) {
        m_work.requestStop();
        return true;
    }
    if (m_recipe)
        return m_recipe->abort();
    emitAborted();
    return true;
}

void PackInstallTask::executeTask()
{
    const NetJob::Ptr download = makeDownload();
    if (!download)
        return;
    m_recipe = makeShared<Recipe>();
    m_recipe->addTask(download);
    m_recipe->addStep([this](FunctionStep& step) { unzip(step); });
    m_recipe->addStep([this](FunctionStep& step) { syncExtracted(step); });
    m_recipe->addStep([this](FunctionStep& step) { install(step); });
    m_recipe->addStep([this](FunctionStep& step) { buildInstance(step); });
    connect(m_recipe.get(), &Task::succeeded, this, &PackInstallTask::emitSucceeded);
    connect(m_recipe.get(), &Task::failed, this,
            [this, recipe = m_recipe.get()](const QString& reason) { emitFailedAfter(recipe, reason); });
    connect(m_recipe.get(), &Task::aborted, this, &PackInstallTask::emitAborted);
    m_recipe->start();
    setAbortable(true);
    setProgress(1, 4);
}

NetJob::Ptr PackInstallTask::makeDownload()
{
    setStatus(tr("Downloading zip for %1").arg(m_pack.name));
    setProgress(1, 4);
    setAbortable(false);
    if (!isRunning())
        return nullptr;

    // The three parts come from the server's list: each must stay one name below the cache base and the address.
    const std::optional<QString> relative = relativePackPath(m_pack, m_chosenVersion);
    if (!relative) {
        emitFailed(tr("The pack %1 names its archive with a path that leaves its folder.").arg(m_pack.name));
        return nullptr;
    }
    HttpMetaCache* cache = m_services.net ? m_services.net->metacache() : nullptr;
    if (!cache) {
        emitFailed(tr("There is no download cache to download the modpack into."));
        return nullptr;
    }
    // Always ask the server: a cached archive is revalidated, never trusted as it is.
    MetaEntry::Ptr entry = cache->revalidationEntry("FTBPacks", *relative);
    m_archiveFile = entry->getFullPath();

    QStringList encoded;
    for (const QString& part : legacyFtbPackPathParts(m_pack, m_chosenVersion))
        encoded.append(QString::fromLatin1(QUrl::toPercentEncoding(part)));
    const QString folder = m_pack.type == PackType::Private ? "privatepacks/" : "modpacks/";
    const QUrl url = cdnUrl(*m_services.net, folder + encoded.join('/'));

    auto job = makeShared<NetJob>("Download FTB Pack", *m_services.net);
    job->addNetAction(Net::ApiDownload::makeCached(url, entry));
    connect(job.get(), &NetJob::stepProgress, this, &PackInstallTask::propagateStepProgress);
    return job;
}

void PackInstallTask::unzip(FunctionStep& step)
{
    setStatus(tr("Extracting modpack"));
    setProgress(2, 4);
    // A listener may have aborted the task on those reports.
    if (!step.isRunning())
        return;
    const QString archive = m_archiveFile;
    const QString target = QDir(stagingPath()).absoluteFilePath("unzip");
    m_work.start(
        [archive, target, held = SerialPoolQueue::ofFolder(stagingPath()).hold()](std::stop_token stop,
                                                                                  PoolReporter&) mutable -> Extraction {
            const auto writing = qScopeGuard([&held] { held.letGo(); });
            if (OvxZip::isEmptyZipFile(archive))
                return {};
            OvxZip::ArchiveReader reader(archive);
            OvxZip::ExtractionHooks hooks;
            hooks.cancelled = [&stop] { return stop.stop_requested(); };
            // The game folder is moved up beside the instance's settings afterwards, where a link would reach them.
            hooks.refuseLinks = true;
            OvxZip::ExtractionOutcome outcome = OvxZip::extractEntries(reader, QString(), target, hooks);
            if (!outcome.error.isEmpty())
                return {{}, outcome.error};
            return {std::move(outcome.written), std::nullopt};
        },
        [this, step = QPointer<FunctionStep>(&step)](PoolOutcome<Extraction> outcome) {
            if (!step || step->endStoppedOrThrown(outcome))
                return;
            if (outcome.value.error) {
                qCWarning(modpackLogC) << "Extracting" << m_archiveFile << "failed:" << *outcome.value.error;
                step->fail(tr("Failed to extract modpack"));
                return;
            }
            m_extracted = std::move(outcome.value.written);
            step->succeed();
        });
}

void PackInstallTask::syncExtracted(FunctionStep& step)
{
    // The instance is made of these files: their data is on disk before it is moved into place. The data stays
    // with each file when the game folder moves up afterwards.
    m_sync.add(m_extracted);
    m_sync.finish(step, tr("Failed to put the pack's files on disk."));
}

void PackInstallTask::install(FunctionStep& step)
{
    setStatus(tr("Installing modpack"));
    setProgress(3, 4);
    if (!step.isRunning())
        return;
    // On the pool: the game folder is moved and the pack's own files read and listed there.
    m_work.start(
        [root = stagingPath(), mcVersion = m_pack.mcVersion, held = SerialPoolQueue::ofFolder(stagingPath()).hold()](
            std::stop_token, PoolReporter&) mutable {
            const auto writing = qScopeGuard([&held] { held.letGo(); });
            Unpacked unpacked;
            const QString unzipped = FS::PathCombine(root, "unzip");
            const QString unpackedGame = FS::PathCombine(unzipped, "minecraft");
            if (QFileInfo(unpackedGame).isDir() && !FS::move(unpackedGame, FS::PathCombine(root, "minecraft"))) {
                unpacked.gameMoved = false;
                return unpacked;
            }
            const QString packJsonPath = FS::PathCombine(root, "minecraft", "pack.json");
            if (QFileInfo::exists(packJsonPath)) {
                QFile packJson(packJsonPath);
                if (!packJson.open(QIODevice::ReadOnly | QIODevice::Text)) {
                    qCWarning(modpackLogC)
                        << "Failed to open file" << packJson.fileName() << "for reading:" << packJson.errorString();
                } else if (packJson.size() > legacyFtbMaxPackJsonBytes) {
                    unpacked.failure = FS::tooLargeText("pack.json", legacyFtbMaxPackJsonBytes);
                } else {
                    // A file that grew meanwhile is cut short, which reads as no JSON at all.
                    unpacked.forge =
                        legacyFtbForgeVersion(FS::readUpTo(packJson, legacyFtbMaxPackJsonBytes), mcVersion);
                    packJson.close();
                    if (unpacked.forge)
                        packJson.remove();
                }
            }
            const QString jarModFolder = FS::PathCombine(unzipped, "instMods");
            if (unpacked.failure.isEmpty() && QFileInfo(jarModFolder).isDir()) {
                qCDebug(modpackLogC) << "Found jarmods, installing...";
                unpacked.jarMods = legacyFtbJarMods(jarModFolder);
            }
            unpacked.folderLook = MinecraftInstance::folderLookAt(root);
            return unpacked;
        },
        [this, step = QPointer<FunctionStep>(&step)](const PoolOutcome<Unpacked>& outcome) {
            if (!step || step->endStoppedOrThrown(outcome))
                return;
            m_unpacked = outcome.value;
            step->succeed();
        });
}

void PackInstallTask::buildInstance(FunctionStep& step)
{
    const Unpacked& unpacked = m_unpacked;
    if (!unpacked.gameMoved) {
        step.fail(tr("Failed to move unpacked Minecraft!"));
        return;
    }
    const QString root = stagingPath();
    // The staging folder is new: there is no settings file to read yet.
    auto settings = std::make_unique<INISettingsObject>(FS::PathCombine(root, "instance.cfg"), INIFile());
    // Held back so the file is written once, at the end.
    settings->suspendSave();
    m_instance = std::make_unique<MinecraftInstance>(m_globalSettings, std::move(settings), root, *m_services.net,
                                                     *m_services.metadata, nullptr);
    m_instance->takeFolderLook(unpacked.folderLook);
    PackProfile* components = m_instance->getPackProfile();
    components->buildingFromScratch();
    components->setComponentVersion("net.minecraft", m_pack.mcVersion, true);
    if (unpacked.forge)
        components->setComponentVersion("net.minecraftforge", *unpacked.forge);
    const bool methodFound = unpacked.forge || unpacked.jarMods;
    const PackProfile::JarModPlan plan =
        unpacked.jarMods ? components->planJarMods(*unpacked.jarMods) : PackProfile::JarModPlan();
    // The jar mods are copied beside the instance and the unpacked archive goes, on the pool.
    m_work.start(
        [plan, unzipped = FS::PathCombine(root, "unzip"), held = SerialPoolQueue::ofFolder(root).hold()](
            std::stop_token, PoolReporter&) mutable {
            const auto writing = qScopeGuard([&held] { held.letGo(); });
            const bool written = plan.valid && PackProfile::writeJarMods(plan);
            FS::deletePath(unzipped);
            return written;
        },
        [this, step = QPointer<FunctionStep>(&step), plan, failure = unpacked.failure,
         jarMods = unpacked.jarMods.has_value(), methodFound](const PoolOutcome<bool>& outcome) {
            if (outcome.end != PoolEnd::Returned)
                m_instance.reset();
            if (!step || step->endStoppedOrThrown(outcome))
                return;
            QString reason = failure;
            if (reason.isEmpty() && jarMods && !(outcome.value && m_instance->getPackProfile()->listJarMods(plan)))
                reason = tr("Failed to install the jar mods of the modpack.");
            if (reason.isEmpty() && !methodFound)
                reason = tr("No installation method found!");
            finishInstance(reason);
            if (reason.isEmpty())
                step->succeed();
            else
                step->fail(reason);
        });
}

void PackInstallTask::finishInstance(const QString& failure)
{
    if (failure.isEmpty()) {
        m_instance->getPackProfile()->saveNow();
        setProgress(4, 4);
        m_instance->setName(InstanceName::name());
        if (m_iconKey == "default")
            m_iconKey = "ftb_logo";
        m_instance->setIconKey(m_iconKey);
    }
    m_instance->settings()->resumeSave();
    // The staging folder moves once the task succeeded: nothing may keep its old path.
    m_instance.reset();
}

}  // namespace LegacyFTB
