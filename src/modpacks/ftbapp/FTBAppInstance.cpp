/*
 * Reads the FTB App's files into plain values: getDynamicPath() finds the folder that holds the
 * instances, and parseDirectory() turns one folder below it into a record. For the loader
 * parseDirectory() falls back on legacyInstanceParsing(), and for the picture on loadFTBIcon().
 * The helpers in the unnamed namespace throw on bad input; the functions that call them catch it,
 * log it and hand back something empty. Reads go to the disk directly, so they belong on a pool
 * thread, and no changing state is shared between calls.
 */
#include "FTBAppInstance.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "filesystem/BoundedRead.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileSystemException.h"
#include "filesystem/ImageFile.h"
#include "filesystem/PathUtils.h"
#include "modpacks/ModpackLogging.h"
#include "util/Json.h"
#include "util/MainThreadCheck.h"

namespace FTBImportAPP {

namespace {
// Follows links: a link to a file counts, while a folder or a link to nothing does not.
bool ftbAppIsFile(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

// Far above what the FTB App writes; outside files never decide how much a read takes.
constexpr qint64 maxJsonBytes = 8 * 1024 * 1024;

// Throws when the file cannot be read or parsed. Should the top level not be an object, the result
// is an empty one, and the caller's first required key then throws.
QJsonObject ftbAppReadObject(const QString& path, const QString& label)
{
    const QJsonDocument document =
        Json::requireDocument(FS::readAtMost(QFileInfo(path).absoluteFilePath(), maxJsonBytes), label);
    return document.object();
}

// A required whole number in 64 bits: play times in milliseconds outgrow 32.
qint64 ftbAppRequireWide(const QJsonObject& object, const QString& key)
{
    // Asked first so that an absent key gets its own message instead of the one for a wrong type.
    if (!object.contains(key))
        throw Json::JsonException(key + "s parent does not contain " + key);
    const QJsonValue value = object.value(key);
    const double number = value.toDouble();
    if (!value.isDouble() || number != std::trunc(number) || std::abs(number) > 9.0e15)
        throw Json::JsonException(key + " is not an integer");
    return qint64(number);
}

// Exact names; callers lower-case first where the file's names vary in case.
std::optional<ModPlatform::ModLoaderType> ftbAppLoaderOf(const QString& name)
{
    if (name == "neoforge")
        return ModPlatform::NeoForge;
    if (name == "forge")
        return ModPlatform::Forge;
    if (name == "fabric")
        return ModPlatform::Fabric;
    if (name == "quilt")
        return ModPlatform::Quilt;
    // Not an error: parseDirectory() then tries the older file, and legacyInstanceParsing() goes
    // on to the next target.
    return std::nullopt;
}
}  // namespace

QString getFTBRoot()
{
    return FS::PathCombine(QDir::homePath(), ".ftba");
}

QString getDynamicPath()
{
    MainThreadCheck::warnIfMain("reading the FTB App's settings");
    // The file in "storage" wins when both exist; the one in "bin" is looked for only without it.
    QString settingsPath = FS::PathCombine(getFTBRoot(), "storage", "settings.json");
    if (!QFileInfo::exists(settingsPath))
        settingsPath = FS::PathCombine(getFTBRoot(), "bin", "settings.json");
    if (!QFileInfo::exists(settingsPath)) {
        qCWarning(modpackLogC) << "The ftb app setings doesn't exist.";
        return {};
    }
    try {
        const QJsonObject settings =
            Json::requireObject(Json::requireDocument(FS::readAtMost(settingsPath, maxJsonBytes), "Document"));
        return Json::requireIsType<QString>(settings, "instanceLocation");
    } catch (const Exception& e) {
        // Also reached when "instanceLocation" is absent or not a string; the caller then gets the
        // same empty path as without a settings file.
        qCCritical(modpackLogC) << "Could not read ftb settings file:" << e.cause();
    }
    return {};
}

Modpack parseDirectory(const QString& path)
{
    MainThreadCheck::warnIfMain("reading an FTB App instance");
    Modpack modpack;
    // Set before anything is read, yet failures below return a fresh record instead of this one.
    // Its empty path is how ListModel::scanFolder() knows to drop the folder.
    modpack.path = path;
    const QString instanceFile = FS::PathCombine(path, "instance.json");
    if (!ftbAppIsFile(instanceFile))
        return {};
    try {
        const QJsonObject root = ftbAppReadObject(instanceFile, "FTB_APP instance JSON file");
        // Each value fetched with requireIsType() must be there with the right type: a single miss
        // throws and the whole folder counts as no instance.
        modpack.uuid = Json::requireIsType<QString>(root, "uuid");
        modpack.id = Json::requireIsType<int>(root, "id");
        modpack.versionId = Json::requireIsType<int>(root, "versionId");
        modpack.name = Json::requireIsType<QString>(root, "name");
        modpack.version = Json::requireIsType<QString>(root, "version");
        modpack.mcVersion = Json::requireIsType<QString>(root, "mcVersion");
        // Optional and kept as it stands, so an unexpected type here does not cost the player the
        // instance.
        if (root.contains("jvmArgs"))
            modpack.jvmArgs = root.value("jvmArgs").toVariant();

        modpack.totalPlayTime = ftbAppRequireWide(root, "totalPlayTime");
        // The key is required, but its text may be empty, which leaves the loader to the older
        // file.
        const QString modLoader = Json::requireIsType<QString>(root, "modLoader");
        if (!modLoader.isEmpty()) {
            const QStringList parts = modLoader.split('-');
            // "Forge-47.2.0" splits into "Forge" and "47.2.0" and gives Forge with version 47.2.0;
            // only the name is lower-cased. Text without a dash is a single part and sets nothing.
            if (parts.size() >= 2) {
                modpack.loaderVersion = parts.at(1).trimmed();
                modpack.loaderType = ftbAppLoaderOf(parts.at(0).toLower());
            }
        }
    } catch (const Exception& e) {
        qCDebug(modpackLogC) << "Couldn't load ftb instance json:" << e.cause();
        return {};
    }
    // Runs for an empty, undivided or unknown loader text. If it finds nothing either, the type
    // stays unset, and the import goes by the type before it looks at the version.
    if (!modpack.loaderType)
        legacyInstanceParsing(path, modpack.loaderType, modpack.loaderVersion);

    const QString folderIcon = FS::PathCombine(path, "folder.jpg");
    if (ftbAppIsFile(folderIcon))
        modpack.icon = FS::readImageFile(QFileInfo(folderIcon).absoluteFilePath(), iconBound);
    else
        modpack.icon = loadFTBIcon(FS::PathCombine(path, ".ftbapp", "logo"));
    return modpack;
}

void legacyInstanceParsing(const QString& path,
                           std::optional<ModPlatform::ModLoaderType>& loaderType,
                           QString& loaderVersion)
{
    // The copy inside ".ftbapp" is preferred; the one at the top of the instance folder is the
    // second choice.
    QString versionFile = FS::PathCombine(path, ".ftbapp", "version.json");
    if (!ftbAppIsFile(versionFile))
        versionFile = FS::PathCombine(path, "version.json");
    if (!ftbAppIsFile(versionFile)) {
        qCDebug(modpackLogC) << "Couldn't find ftb version json";
        return;
    }
    try {
        const QJsonObject root = ftbAppReadObject(versionFile, "FTB_APP version JSON file");
        // The first target with a known loader name wins. With "minecraft" 1.20.1 followed by
        // "forge" 47.2.0, the first matches no loader and is passed over, and the second gives
        // Forge and 47.2.0.
        for (const QJsonValue& value : Json::requireIsType<QJsonArray>(root, "targets")) {
            const QJsonObject target = Json::requireIsType<QJsonObject>(value, "target");
            const QString name = Json::requireIsType<QString>(target, "name");
            const QString version = Json::requireIsType<QString>(target, "version");
            if (const auto type = ftbAppLoaderOf(name)) {
                // Both outputs are written together, after everything that can throw for this
                // target, so an error never leaves a type without its version.
                loaderType = type;
                loaderVersion = version;
                return;
            }
        }
    } catch (const Exception& e) {
        // The error stops here, so a broken version file costs the instance its loader but not its
        // place in the list.
        qCDebug(modpackLogC) << "Couldn't load ftb version json:" << e.cause();
    }
}

QImage loadFTBIcon(const QString& path, QSize bound)
{
    MainThreadCheck::warnIfMain("reading an FTB App logo");
    // Maps the leading type byte to the format name the decoder is given. It is built once and
    // never changed, so several pool threads may look things up in it together.
    static const QHash<qint8, QByteArray> imageTypeMap = {{0, "png"}, {1, "jpg"}, {2, "gif"}, {3, "webp"}};
    // Far above any logo the FTB App keeps: a larger file is no logo of its and is not taken into memory.
    constexpr qint64 maxLogoBytes = 32 * 1024 * 1024;
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return {};
    if (file.size() > maxLogoBytes) {
        qCDebug(modpackLogC) << "The FTB image at" << path << "is too large";
        return {};
    }
    char type = 0;
    // Fails for an empty file. On success the file stands just after the type byte, which is where
    // readUpTo() goes on below.
    if (!file.getChar(&type)) {
        qCDebug(modpackLogC) << "Missing FTB image type header at" << path;
        return {};
    }
    const auto format = imageTypeMap.constFind(qint8(type));
    if (format == imageTypeMap.constEnd()) {
        // Through uchar, so a byte of 255 is logged as ff and not as a negative number.
        qCDebug(modpackLogC).noquote() << "Don't recognize FTB image type 0x" + QString::number(uchar(type), 16);
        return {};
    }
    // From a buffer of what follows the type byte: not every image plugin starts at a device's position.
    QByteArray bytes = FS::readUpTo(file, maxLogoBytes);
    // The buffer refers to `bytes` without copying them, so `bytes` has to outlive it.
    QBuffer buffer(&bytes);
    const QImage image = FS::decodeImage(&buffer, *format, bound);
    if (image.isNull())
        qCDebug(modpackLogC) << "The FTB image at" << path << "is not valid";
    return image;
}

}  // namespace FTBImportAPP
