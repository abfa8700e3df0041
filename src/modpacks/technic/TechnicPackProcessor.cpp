#include "TechnicPackProcessor.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <map>

#include "archive/ArchiveReader.h"
#include "filesystem/FileIO.h"
#include "filesystem/PathUtils.h"
#include "minecraft/MinecraftInstance.h"
#include "settings/INIFile.h"
#include "settings/INISettingsObject.h"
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
        if (argument == "--fml.neoForgeVersion" || argument == "--fml.forgeVersion")
            return i + 1 < game.size() ? game.at(i + 1).toString() : QString();
    }
    return {};
}

// The Forge version a Forge library name carries: "group:artifact:game-forge[-game]".
QString forgeVersionFromLibrary(const QString& name)
{
    if (name.section(':', 2).startsWith("1.7.10-"))
        return name.section('-', 1, 1);
    return name.section('-', 1);
}
}  // namespace

TechnicPackProcessor::TechnicPackProcessor(const Net::Context& net, Meta::Context& metadata, QObject* parent)
    : QObject(parent), m_net(net), m_metadata(metadata)
{}

void TechnicPackProcessor::run(SettingsObject* globalSettings,
                               const QString& instName,
                               const QString& instIcon,
                               const QString& stagingPath,
                               const QString& minecraftVersion,
                               bool /*isSolder*/)
{
    const QString gameFolder = FS::PathCombine(stagingPath, "minecraft");
    auto settings = std::make_unique<INISettingsObject>(FS::PathCombine(stagingPath, "instance.cfg"));
    // Held back from the start, so the instance's id, type, name and icon reach the file in one write.
    settings->suspendSave();
    MinecraftInstance instance(globalSettings, std::move(settings), stagingPath, m_net, m_metadata, nullptr);
    instance.setName(instName);
    if (instIcon != "default")
        instance.setIconKey(instIcon);
    instance.settings()->resumeSave();

    PackProfile* components = instance.getPackProfile();
    components->buildingFromScratch();
    if (const auto reason = readPack(*components, gameFolder, minecraftVersion)) {
        emit failed(*reason);
        return;
    }
    components->saveNow();
    emit succeeded();
}

std::optional<QString> TechnicPackProcessor::readPack(PackProfile& components,
                                                      const QString& gameFolder,
                                                      const QString& minecraftVersion) const
{
    const QString modpackJar = FS::PathCombine(gameFolder, "bin", "modpack.jar");
    const QString versionJson = FS::PathCombine(gameFolder, "bin", "version.json");

    if (QFile::exists(modpackJar)) {
        OvxZip::ArchiveReader jar(modpackJar);
        if (!jar.collectFiles(true))
            return tr("Unable to open \"bin/modpack.jar\" file!");
        if (jar.exists("/version.json")) {
            QString fmlMinecraftVersion;
            if (jar.exists("/fmlversion.properties")) {
                const auto entry = jar.goToFile("fmlversion.properties");
                if (!entry)
                    return tr("Unable to open \"fmlversion.properties\"!");
                QString failure;
                const std::optional<QByteArray> bytes = technicJarEntry(*entry, INIFile::maxFileSize, failure);
                if (!bytes)
                    return failure;
                INIFile properties;
                properties.loadFile(*bytes);
                fmlMinecraftVersion = properties.get("fmlbuild.mcversion", QString()).toString();
            }
            const auto entry = jar.goToFile("version.json");
            if (!entry)
                return tr("Unable to open \"version.json\"!");
            QString failure;
            const std::optional<QByteArray> bytes = technicJarEntry(*entry, technicMaxVersionFileBytes, failure);
            if (!bytes)
                return failure;
            return readLaunchDescription(components, *bytes, fmlMinecraftVersion);
        }

        // An old pack: the jar is the modified game jar itself.
        if (minecraftVersion.isEmpty())
            return tr("Could not find \"version.json\" inside \"bin/modpack.jar\", but Minecraft version is unknown");
        components.setComponentVersion("net.minecraft", minecraftVersion, true);
        components.installJarMods({modpackJar});
        if (jar.exists("/forgeversion.properties")) {
            const auto entry = jar.goToFile("forgeversion.properties");
            if (!entry)
                return tr("Unable to open \"forgeversion.properties\"");
            QString failure;
            const std::optional<QByteArray> bytes = technicJarEntry(*entry, INIFile::maxFileSize, failure);
            if (!bytes)
                return failure;
            INIFile properties;
            properties.loadFile(*bytes);
            QStringList numbers;
            for (const char* key :
                 {"forge.major.number", "forge.minor.number", "forge.revision.number", "forge.build.number"})
                numbers.append(properties.get(key, QString()).toString());
            if (numbers.contains(QString()))
                return tr("Invalid \"forgeversion.properties\"!");
            components.setComponentVersion("net.minecraftforge", numbers.join('.'));
        }
        return std::nullopt;
    }

    if (QFile::exists(versionJson)) {
        QByteArray bytes;
        try {
            bytes = FS::readAtMost(versionJson, technicMaxVersionFileBytes);
        } catch (const FS::FileSystemException& e) {
            return tr("Unable to open \"version.json\": %1").arg(e.cause());
        }
        return readLaunchDescription(components, bytes, QString());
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
                                                                   const QByteArray& data,
                                                                   const QString& fmlMinecraftVersion) const
{
    try {
        const QJsonObject root = Json::requireObject(Json::requireDocument(data, "Document"), "version.json");
        QString gameVersion = root.value("inheritsFrom").toString();
        if (gameVersion.isEmpty())
            gameVersion = fmlMinecraftVersion;
        if (gameVersion.isEmpty())
            throw Json::JsonException("inheritsFrom is missing");
        components.setComponentVersion("net.minecraft", gameVersion, true);

        for (const QJsonValue value : root.value("libraries").toArray()) {
            if (!value.isObject())
                continue;
            const QString name = value.toObject().value("name").toString();
            if (name.startsWith("net.neoforged.fancymodloader:")) {
                const QString version = neoForgeVersionFromArguments(root);
                if (!version.isEmpty())
                    components.setComponentVersion("net.neoforged", version);
                break;
            }
            if ((name.startsWith("net.minecraftforge:forge:") || name.startsWith("net.minecraftforge:fmlloader:")) &&
                name.contains('-')) {
                components.setComponentVersion("net.minecraftforge", forgeVersionFromLibrary(name));
                break;
            }
            for (const auto& [prefix, uid] : loaderMap()) {
                if (name.startsWith(prefix)) {
                    components.setComponentVersion(uid, name.section(':', 2));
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
