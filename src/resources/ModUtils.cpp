/*
 * Reads mod files and folders into ModDetails and decodes their icons. process picks a reader by
 * resource type; for a jar, processZIP drives walkJar, which gathers what it meets in a
 * JarDescriptors, and the Mod is given its details only after the walk has ended. Waiting matters
 * because some formats spread their data over two entries that can come in either order. Icons
 * take a separate path: readIcon picks the archive or the folder reader, both hand their bytes to
 * decodeIcon, and a reason string carries the cause of a failure back to readIcon, which logs it.
 */
#include "ModUtils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QRegularExpression>

#include "archive/ArchiveReader.h"
#include "filesystem/BoundedRead.h"
#include "filesystem/ConfinedPath.h"
#include "filesystem/PathUtils.h"
#include "resources/FabricModInfo.h"
#include "resources/ForgeModInfo.h"
#include "resources/LiteModInfo.h"
#include "resources/Mod.h"
#include "resources/ResourceImageQueue.h"

namespace ModUtils {

namespace {
QImage decodeIcon(const QByteArray& bytes, QString& reason)
{
    // No format is passed, so Qt probes the bytes themselves and formats other than PNG decode too
    // if Qt has a reader for them.
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        reason = "invalid png image";
    return ResourceImageQueue::cachedForm(image);
}

QImage readArchiveIcon(const QString& path, const QString& iconPath, QString& reason)
{
    OvxZip::ArchiveReader archive(path);
    const std::unique_ptr<OvxZip::ArchiveReader::File> entry = archive.goToFile(iconPath);
    if (!entry) {
        reason = "Failed to set '" + iconPath + "' as current file in zip archive";
        return {};
    }
    const std::optional<QByteArray> bytes = entry->readAtMost(maxIconBytes);
    if (!bytes) {
        reason = "the icon cannot be read or is too large";
        return {};
    }
    return decodeIcon(*bytes, reason);
}

QImage readFolderIcon(const QString& path, const QString& iconPath, QString& reason)
{
    // The icon must lie inside the mod folder, links resolved.
    const FS::ConfinedPath confined(path, iconPath, FS::ConfinedPath::ResolveLinks);
    // Validity is tested first, so the confined path is used only when it lies inside the folder.
    if (!confined.isValid() || !QFileInfo(confined.path()).isFile()) {
        reason = "file '" + iconPath + "' does not exists or is not a file";
        return {};
    }
    QFile file(confined.path());
    if (!file.open(QIODevice::ReadOnly)) {
        reason = "failed to open file " + confined.path() + " " + file.errorString();
        return {};
    }
    // One byte more than the limit is asked for, to tell a file at the limit from a longer one:
    // 33554432 bytes pass, while 33554433 bytes fail the size test below.
    const QByteArray bytes = FS::readUpTo(file, maxIconBytes + 1);
    if (bytes.size() > maxIconBytes) {
        reason = "the icon is too large";
        return {};
    }
    return decodeIcon(bytes, reason);
}
}  // namespace

// An empty iconFile means the mod names no icon and returns null without a log line; the other
// ways to end with a null image are logged with the reason the chosen reader filled in.
QImage readIcon(const QString& path, ResourceType type, const QString& iconFile)
{
    if (iconFile.isEmpty())
        return {};
    QString reason;
    QImage image;
    switch (type) {
        case ResourceType::ZIPFILE:
            image = readArchiveIcon(path, iconFile, reason);
            break;
        case ResourceType::FOLDER:
            image = readFolderIcon(path, iconFile, reason);
            break;
        case ResourceType::LITEMOD:
            reason = "litemods do not have icons";
            break;
        default:
            reason = "Invalid type for mod, can not load icon.";
            break;
    }
    if (image.isNull())
        qWarning() << "Mod at" << path << "does not have a valid icon:" << reason;
    return image;
}

}  // namespace ModUtils

namespace {
// The two-character break comes first in the alternation, so a CRLF is one separator and not two
// with an empty line between them.
const QRegularExpression s_newlineRegex(QStringLiteral("\\r\\n|\\n|\\r"));
const QString s_jarVersion = QStringLiteral("${file.jarVersion}");
const QString s_implementationVersion = QStringLiteral("Implementation-Version: ");

// Takes the first line with the prefix, in whatever letter case: "implementation-version: 1.2.3"
// gives "1.2.3". A missing or empty version, or the text of an unevaluated Gradle property,
// becomes "NONE", so the result is never empty and walkJar can use an empty string for "no
// manifest read yet".
QString manifestVersion(const QByteArray& contents)
{
    const QStringList lines = QString::fromUtf8(contents).split(s_newlineRegex);
    QString version;
    for (const QString& line : lines) {
        if (line.startsWith(s_implementationVersion, Qt::CaseInsensitive)) {
            version = QString(line).remove(s_implementationVersion, Qt::CaseInsensitive);
            break;
        }
    }
    if (version.isEmpty() || version.contains("task ':jar' property 'archiveVersion'"))
        return QStringLiteral("NONE");
    return version;
}

// The bytes of a regular file up to the descriptor limit; nothing when it is larger or cannot be read.
std::optional<QByteArray> readDescriptorFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = FS::readUpTo(file, ModUtils::maxDescriptorBytes + 1);
    if (bytes.size() > ModUtils::maxDescriptorBytes)
        return std::nullopt;
    return bytes;
}

// What one walk over a jar's entries found; a walk that fails is thrown away with what it found.
struct JarDescriptors
{
    ModDetails details;
    // Set once a TOML descriptor was read; if the walk is still going then, its version is a
    // placeholder that the manifest has to fill.
    bool tomlFound = false;
    QString foundManifestVersion;
    bool valid = false;
    QByteArray nilData;
    // A nil mod is known by its mappings entry, while its data is in a .nilmod.css entry, so the
    // two halves are kept apart until both were met.
    bool isNilMod = false;
    QString nilFileName;
    // A descriptor past the size cap: the jar is still a mod, one whose details could not be read.
    QString tooLarge;
};

// Names are compared as whole paths within the archive, so a descriptor of the same name in some
// other directory is not taken. Setting stop ends the walk early; the result is that of the parse,
// not whether a descriptor was found, which is what found.valid tells.
bool walkJar(const QString& path, OvxZip::ArchiveReader::Reading reading, JarDescriptors& found)
{
    // An entry over the limit is skipped as if it were not there, and remembered.
    const auto readEntry = [&found](OvxZip::ArchiveReader::File* file) {
        bool tooLarge = false;
        std::optional<QByteArray> bytes = file->readAtMost(ModUtils::maxDescriptorBytes, &tooLarge);
        if (tooLarge && found.tooLarge.isEmpty())
            found.tooLarge = file->filename();
        return bytes;
    };
    const auto takeDescriptor = [&](OvxZip::ArchiveReader::File* file, ModDetails (*reader)(const QByteArray&),
                                    bool& stop) {
        // An entry that gives no bytes leaves stop alone, so a later descriptor can still decide.
        if (const std::optional<QByteArray> bytes = readEntry(file)) {
            found.details = reader(*bytes);
            found.valid = true;
            stop = true;
        }
    };

    OvxZip::ArchiveReader archive(path, 10240, reading);
    return archive.parse([&](OvxZip::ArchiveReader::File* file, bool& stop) {
        const QString name = file->filename();
        if (name == "META-INF/mods.toml" || name == "META-INF/neoforge.mods.toml") {
            if (const std::optional<QByteArray> bytes = readEntry(file)) {
                found.details = ModUtils::ReadMCModTOML(*bytes);
                // The manifest may come before or after the TOML. If it came first with 1.2, the
                // placeholder is replaced here and the walk stops. If it has not come yet, the
                // placeholder stays, stop remains false, and the manifest branch puts in 1.2 when
                // it gets there.
                if (found.details.version == s_jarVersion && !found.foundManifestVersion.isEmpty())
                    found.details.version = found.foundManifestVersion;
                found.tomlFound = true;
                found.valid = true;
                stop = found.details.version != s_jarVersion;
            }
        } else if (name == "META-INF/MANIFEST.MF") {
            if (const std::optional<QByteArray> bytes = readEntry(file)) {
                found.foundManifestVersion = manifestVersion(*bytes);
                // A TOML with a version of its own has already stopped the walk, so this
                // overwrites only the placeholder, with "NONE" if the manifest names no usable
                // version.
                if (found.tomlFound) {
                    found.details.version = found.foundManifestVersion;
                    stop = true;
                }
            }
        } else if (name == "mcmod.info") {
            takeDescriptor(file, ModUtils::ReadMCModInfo, stop);
        } else if (name == "quilt.mod.json") {
            takeDescriptor(file, ModUtils::ReadQuiltModInfo, stop);
        } else if (name == "fabric.mod.json") {
            takeDescriptor(file, ModUtils::ReadFabricModInfo, stop);
        } else if (name == "forgeversion.properties") {
            takeDescriptor(file, ModUtils::ReadForgeInfo, stop);
        } else if (name == "META-INF/nil/mappings.json") {
            found.isNilMod = true;
            // Whichever of the two nil entries comes second ends the walk; here the data was
            // already there.
            stop = !found.nilFileName.isEmpty();
        } else if (name.endsWith(".nilmod.css") && name != "nilloader.nilmod.css") {
            if (const std::optional<QByteArray> bytes = readEntry(file)) {
                found.nilData = *bytes;
                found.nilFileName = name;
                stop = found.isNilMod;
            }
        }
        return true;
    });
}
}  // namespace

namespace ModUtils {

bool process(Mod& mod, ProcessingLevel level)
{
    switch (mod.type()) {
        case ResourceType::ZIPFILE:
            return processZIP(mod, level);
        case ResourceType::LITEMOD:
            return processLitemod(mod, level);
        case ResourceType::FOLDER:
            return processFolder(mod, level);
        default:
            qWarning() << "Invalid type" << mod.type() << "for mod parse task!";
            return false;
    }
}

bool processFolder(Mod& mod, ProcessingLevel)
{
    const QFileInfo info(FS::PathCombine(mod.fileinfo().filePath(), "mcmod.info"));
    if (!info.isFile())
        return false;
    const std::optional<QByteArray> bytes = readDescriptorFile(info.filePath());
    // An empty file counts as no descriptor, so the folder is not recognised and the mod keeps its
    // details.
    if (!bytes || bytes->isEmpty())
        return false;
    mod.setDetails(ReadMCModInfo(*bytes));
    return true;
}

// Fetches the single entry by name instead of walking the archive. The details are set only once
// its bytes are in hand, so a missing, oversized or unreadable entry returns false with the mod
// untouched.
bool processLitemod(Mod& mod, ProcessingLevel)
{
    OvxZip::ArchiveReader archive(mod.fileinfo().filePath());
    const std::unique_ptr<OvxZip::ArchiveReader::File> entry = archive.goToFile("litemod.json");
    if (!entry)
        return false;
    const std::optional<QByteArray> bytes = entry->readAtMost(maxDescriptorBytes);
    if (!bytes)
        return false;
    mod.setDetails(ReadLiteModInfo(*bytes));
    return true;
}

bool processZIP(Mod& mod, ProcessingLevel)
{
    using Reading = OvxZip::ArchiveReader::Reading;
    const QString path = mod.fileinfo().filePath();
    // Front to back first: a descriptor near the start then costs a few reads, whatever the jar's size. A jar
    // the streaming reader cannot walk (not a zip, sizes after the data, damage) is read again through its
    // central directory.
    JarDescriptors found;
    if (!walkJar(path, Reading::ZipStreaming, found)) {
        // What the failed walk gathered must go first: a leftover tomlFound or manifest version
        // would steer the second walk as if it had met those entries itself.
        found = JarDescriptors();
        if (!walkJar(path, Reading::Seeking, found)) {
            // Both ways of reading failed. The mod is still given details, marked unreadable,
            // although the result is false.
            ModDetails damaged;
            damaged.unreadable = true;
            mod.setDetails(damaged);
            return false;
        }
    }
    // Built only now because the data and its file name may have been met after the mappings
    // entry. This replaces details from another descriptor.
    if (found.isNilMod) {
        found.details = ReadNilModInfo(found.nilData, found.nilFileName);
        found.valid = true;
    }
    // An oversized descriptor matters only if nothing else was recognised. The mod then gets its
    // resource name as id and a description that names the entry and the limit, 4194304 / 1048576
    // = 4 MiB.
    if (!found.valid && !found.tooLarge.isEmpty()) {
        found.details.mod_id = mod.Resource::name();
        found.details.description =
            QCoreApplication::translate("ModUtils", "The descriptor %1 is larger than %2 MiB and was not read.")
                .arg(found.tooLarge)
                .arg(maxDescriptorBytes / (1024 * 1024));
        found.valid = true;
    }
    if (!found.valid)
        return false;
    mod.setDetails(found.details);
    return true;
}

// Parses the file into a temporary Mod, so each call costs a full read and keeps nothing.
bool validate(const QFileInfo& file)
{
    Mod mod(file);
    return process(mod, ProcessingLevel::Quick) && mod.valid();
}

}  // namespace ModUtils
