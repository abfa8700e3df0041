/*
 * Works out which Minecraft version and mod loader an extracted pack needs and sets them as
 * components of a new instance. The work is split by thread: readFiles does the file reading on
 * the pool and returns a BinFiles, with problems stored as texts, and run then builds the instance
 * from it on the step's thread. runAsStep joins the two halves. A bin/modpack.jar takes precedence
 * over bin/version.json; a jar with its own version.json is treated as a launch description,
 * another jar as a modified game jar, and a pack with neither file as the plain game.
 */
#include "TechnicPackProcessor.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>

#include <map>

#include "archive/ArchiveReader.h"
#include "filesystem/FileIO.h"
#include "filesystem/PathUtils.h"
#include "minecraft/MinecraftInstance.h"
#include "settings/INIFile.h"
#include "settings/INISettingsObject.h"
#include "tasks/FunctionStep.h"
#include "tasks/GuardedPoolRun.h"
#include "tasks/SerialPoolQueue.h"
#include "util/Json.h"
#include "util/StringUtils.h"
#include "versionmodel/PackProfile.h"

namespace Technic {
namespace {
// A launch description is a version file of a few hundred KiB.
constexpr qint64 technicMaxVersionFileBytes = qint64(16) << 20;

// The whole entry of the pack's jar, or nothing when it cannot be read or is larger than `maxSize`.
std::optional<QByteArray> technicJarEntry(OvxZip::ArchiveReader::File& entry, qint64 maxSize, QString& failure)
{
    std::optional<QByteArray> bytes = entry.readAtMost(maxSize);
    if (!bytes)
        failure = TechnicPackProcessor::tr("\"%1\" in \"bin/modpack.jar\" cannot be read or is larger than %2")
                      .arg(entry.filename(), StringUtils::humanReadableFileSize(double(maxSize)));
    return bytes;
}

// Parsed where the files are read: the run that uses it is on the window's thread.
void technicParseDescription(BinFiles& files, const QByteArray& bytes)
{
    // The problem is stored instead of thrown, so that readLaunchDescription can report it with
    // the same text as a member missing from the description.
    try {
        files.description = Json::requireObject(Json::requireDocument(bytes, "Document"), "version.json");
    } catch (const Json::JsonException& e) {
        files.descriptionProblem = e.cause();
    }
}

// Library name prefixes of the loaders that name their version plainly, tried in key order.
const std::map<QString, QString>& loaderMap()
{
    static const std::map<QString, QString> map{
        {"net.fabricmc:fabric-loader:", "net.fabricmc.fabric-loader"},
        {"net.minecraftforge:minecraftforge:", "net.minecraftforge"},
        {"org.quiltmc:quilt-loader:", "org.quiltmc.quilt-loader"},
    };
    return map;
}

// The NeoForge version the game arguments name after their first version option; empty when none does.
QString neoForgeVersionFromArguments(const QJsonObject& root)
{
    const QJsonArray game = root.value("arguments").toObject().value("game").toArray();
    for (qsizetype i = 0; i < game.size(); ++i) {
        const QString argument = game.at(i).toString();
        // With "--fml.neoForgeVersion" followed by "20.4" the answer is "20.4"; an option at the
        // end of the list has no value and gives an empty string.
        if (argument == "--fml.neoForgeVersion" || argument == "--fml.forgeVersion")
            return i + 1 < game.size() ? game.at(i + 1).toString() : QString();
    }
    return {};
}

// The Forge version a Forge library name carries: "group:artifact:game-forge[-game]".
QString forgeVersionFromLibrary(const QString& name)
{
    // Names for game 1.7.10 can repeat the game version at the end, so just the second dash field
    // is taken: "g:a:1.7.10-5.6-1.7.10" gives "5.6". Otherwise everything after the first dash is
    // kept, so "g:a:1.20-47.1-beta" gives "47.1-beta". The split runs over the whole name, so
    // group and artifact must hold no dash, which the prefixes tested by the caller ensure.
    if (name.section(':', 2).startsWith("1.7.10-"))
        return name.section('-', 1, 1);
    return name.section('-', 1);
}
}  // namespace

TechnicPackProcessor::TechnicPackProcessor(const Net::Context& net, Meta::Context& metadata, QObject* parent)
    : QObject(parent), m_net(net), m_metadata(metadata)
{}

BinFiles TechnicPackProcessor::readFiles(const QString& stagingPath)
{
    const QString gameFolder = FS::PathCombine(stagingPath, "minecraft");
    const QString modpackJar = FS::PathCombine(gameFolder, "bin", "modpack.jar");
    const QString versionJson = FS::PathCombine(gameFolder, "bin", "version.json");
    BinFiles files;
    files.folderLook = MinecraftInstance::folderLookAt(stagingPath);
    // An entry of the jar, or nothing with the failure set.
    const auto jarEntry = [](OvxZip::ArchiveReader& jar, const QString& name, qint64 maxSize, const QString& missing,
                             QString& failure) -> std::optional<QByteArray> {
        const auto entry = jar.goToFile(name);
        if (!entry) {
            failure = missing;
            return std::nullopt;
        }
        return technicJarEntry(*entry, maxSize, failure);
    };

    // The jar decides the case: once it exists, each path below returns and bin/version.json is
    // not looked at.
    if (QFile::exists(modpackJar)) {
        files.source = BinFiles::Source::Jar;
        OvxZip::ArchiveReader jar(modpackJar);
        if (!jar.collectFiles(true)) {
            files.failure = tr("Unable to open \"bin/modpack.jar\" file!");
            return files;
        }
        if (jar.exists("/version.json")) {
            files.jarDescribes = true;
            if (jar.exists("/fmlversion.properties")) {
                files.fmlProperties = jarEntry(jar, "fmlversion.properties", INIFile::maxFileSize,
                                               tr("Unable to open \"fmlversion.properties\"!"), files.failure);
                if (!files.fmlProperties)
                    return files;
            }
            if (const auto description = jarEntry(jar, "version.json", technicMaxVersionFileBytes,
                                                  tr("Unable to open \"version.json\"!"), files.failure))
                technicParseDescription(files, *description);
            return files;
        }
        // This failure goes to forgeFailure and not to failure, because readPack reports an
        // unknown Minecraft version ahead of it. A jar without the entry sets neither and gives an
        // instance without a Forge component.
        if (jar.exists("/forgeversion.properties"))
            files.forgeProperties = jarEntry(jar, "forgeversion.properties", INIFile::maxFileSize,
                                             tr("Unable to open \"forgeversion.properties\""), files.forgeFailure);
        return files;
    }

    if (QFile::exists(versionJson)) {
        files.source = BinFiles::Source::DescriptionFile;
        try {
            // Bad JSON is kept as descriptionProblem inside the call; the catch is for a file that
            // cannot be read.
            technicParseDescription(files, FS::readAtMost(versionJson, technicMaxVersionFileBytes));
        } catch (const FS::FileSystemException& e) {
            files.failure = tr("Unable to open \"version.json\": %1").arg(e.cause());
        }
    }
    return files;
}

void TechnicPackProcessor::run(SettingsObject* globalSettings,
                               const QString& instName,
                               const QString& instIcon,
                               const QString& stagingPath,
                               const BinFiles& files,
                               const QString& minecraftVersion,
                               bool /*isSolder*/)
{
    const QString gameFolder = FS::PathCombine(stagingPath, "minecraft");
    // The staging folder is new: there is no settings file to read yet.
    auto settings = std::make_unique<INISettingsObject>(FS::PathCombine(stagingPath, "instance.cfg"), INIFile());
    // Held back from the start, so the instance's id, type, name and icon reach the file in one write.
    settings->suspendSave();
    MinecraftInstance instance(globalSettings, std::move(settings), stagingPath, m_net, m_metadata, nullptr);
    instance.takeFolderLook(files.folderLook);
    instance.setName(instName);
    if (instIcon != "default")
        instance.setIconKey(instIcon);
    instance.settings()->resumeSave();

    PackProfile* components = instance.getPackProfile();
    components->buildingFromScratch();
    // On failure the components are not saved here and failed is emitted; on success saveNow runs
    // first, so the save comes before receivers of succeeded go on.
    if (const auto reason = readPack(*components, files, gameFolder, minecraftVersion)) {
        emit failed(*reason);
        return;
    }
    components->saveNow();
    emit succeeded();
}

void TechnicPackProcessor::runAsStep(FunctionStep& step,
                                     const Net::Context& net,
                                     Meta::Context& metadata,
                                     SettingsObject* globalSettings,
                                     const QString& instName,
                                     const QString& instIcon,
                                     const QString& stagingPath,
                                     const QString& minecraftVersion,
                                     bool isSolder)
{
    // readFiles is static, so no processor exists while the pool reads. net, metadata and
    // globalSettings are used after the reading and must live until then.
    runOnPoolFor(
        &step,
        [stagingPath, held = SerialPoolQueue::ofFolder(stagingPath).hold()]() mutable {
            const auto reading = qScopeGuard([&held] { held.letGo(); });
            return readFiles(stagingPath);
        },
        [&step, &net, &metadata, globalSettings, instName, instIcon, stagingPath, minecraftVersion,
         isSolder](const BinFiles& files) {
            // The step may have ended during the reading, for example by an abort; no instance is
            // then built and no result reported.
            if (!step.isRunning())
                return;
            // A local object is enough: run emits succeeded or failed before it returns, and the
            // step gets the signal directly as both live on this thread.
            TechnicPackProcessor processor(net, metadata);
            connect(&processor, &TechnicPackProcessor::succeeded, &step, &FunctionStep::succeed);
            connect(&processor, &TechnicPackProcessor::failed, &step, &FunctionStep::fail);
            processor.run(globalSettings, instName, instIcon, stagingPath, files, minecraftVersion, isSolder);
        });
}

std::optional<QString> TechnicPackProcessor::readPack(PackProfile& components,
                                                      const BinFiles& files,
                                                      const QString& gameFolder,
                                                      const QString& minecraftVersion) const
{
    if (!files.failure.isEmpty())
        return files.failure;
    switch (files.source) {
        case BinFiles::Source::Jar: {
            if (files.jarDescribes) {
                QString fmlMinecraftVersion;
                if (files.fmlProperties) {
                    INIFile properties;
                    properties.loadFile(*files.fmlProperties);
                    // Used by readLaunchDescription when the description has no inheritsFrom; a
                    // missing key gives an empty string, which counts as no version.
                    fmlMinecraftVersion = properties.get("fmlbuild.mcversion", QString()).toString();
                }
                return readLaunchDescription(components, files, fmlMinecraftVersion);
            }
            // An old pack: the jar is the modified game jar itself.
            if (minecraftVersion.isEmpty())
                return tr(
                    "Could not find \"version.json\" inside \"bin/modpack.jar\", but Minecraft version is unknown");
            components.setComponentVersion("net.minecraft", minecraftVersion, true);
            components.installJarMods({FS::PathCombine(gameFolder, "bin", "modpack.jar")});
            if (!files.forgeFailure.isEmpty())
                return files.forgeFailure;
            if (files.forgeProperties) {
                INIFile properties;
                properties.loadFile(*files.forgeProperties);
                QStringList numbers;
                for (const char* key :
                     {"forge.major.number", "forge.minor.number", "forge.revision.number", "forge.build.number"})
                    numbers.append(properties.get(key, QString()).toString());
                // A null QString equals an empty one, so a missing key and a key without a value
                // are both refused.
                if (numbers.contains(QString()))
                    return tr("Invalid \"forgeversion.properties\"!");
                components.setComponentVersion("net.minecraftforge", numbers.join('.'));
            }
            return std::nullopt;
        }
        case BinFiles::Source::DescriptionFile:
            // There are no FML properties outside a jar, so the description must name the game
            // version in inheritsFrom.
            return readLaunchDescription(components, files, QString());
        case BinFiles::Source::None:
            break;
    }
    // A pack that is only the game: without a version there is nothing to build an instance from.
    if (minecraftVersion.isEmpty())
        return tr(
            "The pack has neither \"bin/modpack.jar\" nor \"bin/version.json\", and its Minecraft version "
            "is unknown");
    components.setComponentVersion("net.minecraft", minecraftVersion, true);
    return std::nullopt;
}

std::optional<QString> TechnicPackProcessor::readLaunchDescription(PackProfile& components,
                                                                   const BinFiles& files,
                                                                   const QString& fmlMinecraftVersion) const
{
    try {
        if (!files.descriptionProblem.isEmpty())
            throw Json::JsonException(files.descriptionProblem);
        const QJsonObject& root = files.description;
        // A missing or non-string inheritsFrom reads as empty; then the version from the jar's FML
        // properties is tried, and with neither the description is refused.
        QString gameVersion = root.value("inheritsFrom").toString();
        if (gameVersion.isEmpty())
            gameVersion = fmlMinecraftVersion;
        if (gameVersion.isEmpty())
            throw Json::JsonException("inheritsFrom is missing");
        components.setComponentVersion("net.minecraft", gameVersion, true);

        // A description without libraries gives an instance with just the game. Entries that are
        // no objects are skipped.
        for (const QJsonValue value : root.value("libraries").toArray()) {
            if (!value.isObject())
                continue;
            const QString name = value.toObject().value("name").toString();
            // The loader library's own version is not NeoForge's, so the game arguments are asked.
            // The search ends here even when they name none, and then no NeoForge component is
            // set.
            if (name.startsWith("net.neoforged.fancymodloader:")) {
                const QString version = neoForgeVersionFromArguments(root);
                if (!version.isEmpty())
                    components.setComponentVersion("net.neoforged", version);
                break;
            }
            // The dash is required because forgeVersionFromLibrary takes what follows it; a name
            // without one would set an empty version. Such a library is passed over and the search
            // goes on.
            if ((name.startsWith("net.minecraftforge:forge:") || name.startsWith("net.minecraftforge:fmlloader:")) &&
                name.contains('-')) {
                components.setComponentVersion("net.minecraftforge", forgeVersionFromLibrary(name));
                break;
            }
            for (const auto& [prefix, uid] : loaderMap()) {
                if (name.startsWith(prefix)) {
                    components.setComponentVersion(uid, name.section(':', 2));
                    // Leaves just the prefix loop: later libraries are still looked at, unlike
                    // after a NeoForge or Forge match, so a pack can get more than one loader
                    // component and a repeated one is set again by the later entry.
                    break;
                }
            }
        }
    } catch (const Json::JsonException& e) {
        return tr("Could not understand \"version.json\":\n%1").arg(e.cause());
    }
    return std::nullopt;
}

}  // namespace Technic
