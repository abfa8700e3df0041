/*
 * Reads pack.mcmeta and pack.png from a folder or an archive into a plain Contents value, and
 * hands that to a pack in a separate step. The process functions do both steps, while read() and
 * readImage() stop before any pack is involved. Metadata decides whether a pack counts as read.
 * Its description may be a tree of text components, which processComponent() walks recursively,
 * passing underline and strikethrough down as arguments and leaving colour, weight and slant to
 * the nesting of the HTML.
 */
#include "DataPackUtils.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QUrl>
#include <cmath>
#include <limits>

#include "archive/ArchiveReader.h"
#include "filesystem/BoundedRead.h"
#include "filesystem/PathUtils.h"
#include "resources/ResourceImageQueue.h"
#include "resources/packs/ResourcePack.h"
#include "util/Json.h"

namespace {
void warnNoMetadata(const QString& path)
{
    qWarning() << "Data pack at" << path << "does not have a valid pack.mcmeta";
}

void warnNoImage(const QString& path)
{
    qWarning() << "Data pack at" << path << "does not have a valid pack.png";
}

// A whole number that fits 32 bits, else 0.
int wholeInt32(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // Checked before the cast, since converting a double outside the range of int is undefined. 15
    // stays 15, while 15.5 and 3000000000 both give 0.
    if (!std::isfinite(number) || std::floor(number) != number || number < std::numeric_limits<qint32>::min() ||
        number > std::numeric_limits<qint32>::max())
        return 0;
    return int(number);
}

// Only web links: a pack's text must not open local files or run anything.
bool isWebLink(const QString& value)
{
    if (!value.contains(':'))
        return true;
    const QUrl url(value, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https");
}

bool readPackMetadata(QByteArray&& raw, DataPackUtils::Contents& contents)
{
    QJsonParseError error;
    const QJsonDocument document = Json::parseUntilGarbage(raw, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "Failed to parse JSON:" << error.errorString();
        return false;
    }
    try {
        // Nothing is stored before this check, so a refused "pack" value leaves the contents as
        // they came.
        const auto pack = Json::requireIsType<QJsonObject>(document.object().value("pack"), "pack");
        // A missing format and one that is no whole number both end as 0.
        contents.packFormat = pack.contains("pack_format") ? wholeInt32(pack.value("pack_format")) : 0;
        contents.minFormat =
            pack.contains("min_format") ? DataPackUtils::parseVersion(pack.value("min_format")) : PackFormat{0, 0};
        contents.maxFormat =
            pack.contains("max_format") ? DataPackUtils::parseVersion(pack.value("max_format")) : PackFormat{0, 0};
        contents.description = DataPackUtils::processComponent(pack.value("description"), false, false);
    } catch (const Json::JsonException& e) {
        qWarning() << "JsonException: " + e.cause() << e.cause();
        return false;
    }
    // Set last: apply() ignores the formats and the description until this is true.
    contents.hasMetadata = true;
    return true;
}

// Assigns the image only after a successful decode, so on failure the caller's image stays as it
// was.
bool readPackImage(QByteArray&& raw, QImage* image)
{
    const QImage decoded = QImage::fromData(raw);
    if (decoded.isNull()) {
        qWarning() << "Failed to parse pack.png.";
        return false;
    }
    *image = ResourceImageQueue::cachedForm(decoded);
    return true;
}

bool readPackFolder(const QString& path, DataPackUtils::ProcessingLevel level, DataPackUtils::Contents& contents)
{
    const QFileInfo metadata(FS::PathCombine(path, "pack.mcmeta"));
    std::optional<QByteArray> raw;
    // A directory or a missing entry of that name leaves `raw` empty and is handled like an
    // unreadable file.
    if (metadata.isFile())
        raw = DataPackUtils::readFileAtMost(metadata.filePath(), DataPackUtils::maxMetadataBytes);
    if (!raw || !readPackMetadata(std::move(*raw), contents)) {
        warnNoMetadata(path);
        return false;
    }
    // Quick callers need the metadata alone, so pack.png is not even opened for them.
    if (level == DataPackUtils::ProcessingLevel::Quick)
        return true;
    const QFileInfo image(FS::PathCombine(path, "pack.png"));
    std::optional<QByteArray> bytes;
    if (image.isFile())
        bytes = DataPackUtils::readFileAtMost(image.filePath(), DataPackUtils::maxImageBytes);
    // A missing or broken image is only logged; the folder still counts as read.
    if (!bytes || !readPackImage(std::move(*bytes), &contents.image))
        warnNoImage(path);
    return true;
}

// Failed means the archive itself could not be walked, which is worth a second try by another way
// of reading. NoMetadata means the walk worked but gave no accepted pack.mcmeta, so reading again
// would not help.
enum class PackWalk { Failed, NoMetadata, Read };

// Makes one pass over the entries and picks out the wanted ones by their full name, so a
// pack.mcmeta inside a subfolder does not count. The seen flags say that an entry was met, the
// accepted flags that its content was usable.
PackWalk walkPackArchive(const QString& path,
                         OvxZip::ArchiveReader::Reading reading,
                         DataPackUtils::ProcessingLevel level,
                         DataPackUtils::Contents& contents)
{
    OvxZip::ArchiveReader archive(path, 10240, reading);
    bool metadataSeen = false;
    bool imageSeen = false;
    bool metadataAccepted = false;
    bool imageAccepted = false;
    const bool complete = level == DataPackUtils::ProcessingLevel::Complete;
    const bool walked = archive.parse([&](OvxZip::ArchiveReader::File* file, bool& stop) {
        const QString name = file->filename();
        // Only the first entry of this name counts; a later duplicate cannot overwrite what was
        // read.
        if (!metadataSeen && name == "pack.mcmeta") {
            metadataSeen = true;
            std::optional<QByteArray> raw = file->readAtMost(DataPackUtils::maxMetadataBytes);
            metadataAccepted = raw && readPackMetadata(std::move(*raw), contents);
            // Without metadata the pack is refused whatever else it holds, so the rest need not be
            // read.
            if (!metadataAccepted) {
                stop = true;
                return true;
            }
        } else if (!imageSeen && complete && name == "pack.png") {
            imageSeen = true;
            std::optional<QByteArray> raw = file->readAtMost(DataPackUtils::maxImageBytes);
            imageAccepted = raw && readPackImage(std::move(*raw), &contents.image);
            if (!imageAccepted) {
                stop = true;
                return true;
            }
        }
        // Quick ends right after the metadata. Complete ends once both entries were met, in either
        // order; an archive without pack.png is therefore walked to its end.
        if (metadataSeen && (!complete || imageSeen))
            stop = true;
        return true;
    });
    if (!walked)
        return PackWalk::Failed;
    if (!metadataAccepted)
        return PackWalk::NoMetadata;
    if (complete && !imageAccepted)
        warnNoImage(path);
    return PackWalk::Read;
}

// Front to back first, so a read that stops at the metadata reads only that far; an archive that the streaming
// reader cannot walk is read again through its directory.
bool readPackArchive(const QString& path, DataPackUtils::ProcessingLevel level, DataPackUtils::Contents& contents)
{
    using Reading = OvxZip::ArchiveReader::Reading;
    PackWalk walk = walkPackArchive(path, Reading::ZipStreaming, level, contents);
    if (walk == PackWalk::Failed) {
        // The failed walk may already have stored metadata or an image, which must not mix with
        // what the second walk finds.
        contents = DataPackUtils::Contents();
        walk = walkPackArchive(path, Reading::Seeking, level, contents);
    }
    // Logged here and not in the walk, so the warning speaks for the final result.
    if (walk == PackWalk::NoMetadata)
        warnNoMetadata(path);
    return walk == PackWalk::Read;
}

// Takes the path from the pack but the kind from the caller. Applying after a failed read is
// harmless to the pack's old values, because apply() skips whatever was not accepted.
bool processWith(DataPack* pack, DataPackUtils::ProcessingLevel level, ResourceType type)
{
    DataPackUtils::Contents contents;
    const bool read = DataPackUtils::read(pack->fileinfo().filePath(), type, level, contents);
    DataPackUtils::apply(contents, *pack);
    return read;
}

// Readable metadata is not enough: the pack must also call itself valid once the formats are
// applied.
bool validateAs(DataPack& pack)
{
    return DataPackUtils::process(&pack, DataPackUtils::ProcessingLevel::Quick) && pack.valid();
}
}  // namespace

namespace DataPackUtils {

std::optional<QByteArray> readFileAtMost(const QString& path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte beyond the limit tells a file that just fits from one that is too large: with a
    // limit of 4, a file of 4 bytes passes, and a longer one yields 5 and is refused. An empty
    // file gives an empty array, not nullopt.
    QByteArray bytes = FS::readUpTo(file, limit + 1);
    if (bytes.size() > limit)
        return std::nullopt;
    return bytes;
}

bool read(const QString& path, ResourceType type, ProcessingLevel level, Contents& contents)
{
    // Any kind but an archive or a folder is logged and refused, with the contents untouched.
    switch (type) {
        case ResourceType::ZIPFILE:
            return readPackArchive(path, level, contents);
        case ResourceType::FOLDER:
            return readPackFolder(path, level, contents);
        default:
            qWarning() << "Invalid type for data pack parse task!";
            return false;
    }
}

// Sets only what was accepted, so a pack keeps its former formats, description or image where the
// read found none.
void apply(const Contents& contents, DataPack& pack)
{
    if (contents.hasMetadata) {
        pack.setPackFormat(contents.packFormat, contents.minFormat, contents.maxFormat);
        pack.setDescription(contents.description);
    }
    if (!contents.image.isNull())
        pack.setImage(contents.image);
}

bool process(DataPack* pack, ProcessingLevel level)
{
    return processWith(pack, level, pack->type());
}

// Reads the path as a folder whatever type the pack itself reports; processZIP() does the same for
// archives.
bool processFolder(DataPack* pack, ProcessingLevel level)
{
    return processWith(pack, level, ResourceType::FOLDER);
}

bool processZIP(DataPack* pack, ProcessingLevel level)
{
    return processWith(pack, level, ResourceType::ZIPFILE);
}

// For metadata bytes the caller already holds. The pack is changed only if they are accepted.
bool processMCMeta(DataPack* pack, QByteArray&& raw)
{
    Contents contents;
    if (!readPackMetadata(std::move(raw), contents))
        return false;
    apply(contents, *pack);
    return true;
}

PackFormat parseVersion(const QJsonValue& value)
{
    if (value.isDouble())
        return {wholeInt32(value), 0};
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        // [88, 1] gives (88, 1). QJsonArray::at() returns an undefined value past the end, which
        // wholeInt32() turns into 0, so [88] gives (88, 0). Elements after the second are ignored.
        return {wholeInt32(array.at(0)), wholeInt32(array.at(1))};
    }
    return {0, 0};
}

QString processComponent(const QJsonValue& value, bool strikethrough, bool underline)
{
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString().toHtmlEscaped();
        case QJsonValue::Bool:
            return value.toBool() ? "true" : "false";
        case QJsonValue::Double:
            // Six significant digits: 1234567 is shown as 1.23457e+06.
            return QString::number(value.toDouble(), 'g', 6);
        case QJsonValue::Array:
            return processComponent(value.toArray(), strikethrough, underline);
        case QJsonValue::Object:
            return processComponent(value.toObject(), strikethrough, underline);
        default:
            // Null lands here, and so does a missing description, which arrives as an undefined
            // value; both give empty text.
            qWarning() << "Invalid component type!";
            return {};
    }
}

QString processComponent(const QJsonArray& value, bool strikethrough, bool underline)
{
    QString result;
    for (const QJsonValue& item : value)
        result += processComponent(item, strikethrough, underline);
    return result;
}

QString processComponent(const QJsonObject& obj, bool strikethrough, bool underline)
{
    const QJsonValue underlined = obj.value("underlined");
    const QJsonValue struck = obj.value("strikethrough");
    // Only a real boolean overrides what the parent passed down; a missing or differently typed
    // value inherits it.
    underline = underlined.isBool() ? underlined.toBool() : underline;
    strikethrough = struck.isBool() ? struck.toBool() : strikethrough;

    // The decorations wrap this object's own text before the children are added, so a child can
    // switch them off. With "a" underlined and an extra object "b" that sets underlined to false,
    // only "a" is underlined.
    QString result = obj.value("text").toString().toHtmlEscaped();
    if (underline)
        result = "<u>" + result + "</u>";
    if (strikethrough)
        result = "<s>" + result + "</s>";
    result += processComponent(obj.value("extra").toArray(), strikethrough, underline);

    // Unlike the decorations, the style encloses the children too, so they inherit it unless their
    // own span says otherwise.
    const QString style = buildStyle(obj);
    if (!style.isEmpty())
        result = "<span " + style + ">" + result + "</span>";

    if (obj.contains("clickEvent")) {
        const QJsonObject click = obj.value("clickEvent").toObject();
        const QString action = click.value("action").toString();
        const QString target = click.value("value").toString();
        // The link goes outermost, so the children are part of it. For any other action or a
        // refused target the text stays without a link.
        if (action == "open_url" && !target.isEmpty() && isWebLink(target))
            result = "<a href=\"" + target.toHtmlEscaped() + "\">" + result + "</a>";
    }
    return result;
}

QString buildStyle(const QJsonObject& obj)
{
    QStringList declarations;
    const QString color = obj.value("color").toString();
    if (!color.isEmpty())
        declarations.append("color: " + color.toHtmlEscaped() + ";");
    // An explicit false writes "normal" instead of nothing, since a child must be able to undo the
    // bold of the span around it. Italic works the same way.
    if (obj.contains("bold"))
        declarations.append(QString("font-weight: %1;").arg(obj.value("bold").toBool(false) ? "bold" : "normal"));
    if (obj.contains("italic"))
        declarations.append(QString("font-style: %1;").arg(obj.value("italic").toBool(false) ? "italic" : "normal"));
    // Empty tells processComponent() to leave out the span.
    if (declarations.isEmpty())
        return {};
    return "style=\"" + declarations.join(' ') + "\"";
}

bool processPackPNG(const DataPack* pack, QByteArray&& raw)
{
    QImage image;
    if (!readPackImage(std::move(raw), &image))
        return false;
    pack->setImage(image);
    return true;
}

QImage readImage(const QString& path, ResourceType type)
{
    std::optional<QByteArray> raw;
    switch (type) {
        case ResourceType::ZIPFILE: {
            OvxZip::ArchiveReader archive(path);
            // Goes for the one entry and does not look at pack.mcmeta, so an image can come back
            // even from a pack with bad metadata.
            if (const auto entry = archive.goToFile("pack.png"))
                raw = entry->readAtMost(maxImageBytes);
            break;
        }
        case ResourceType::FOLDER: {
            const QFileInfo image(FS::PathCombine(path, "pack.png"));
            if (image.isFile())
                raw = readFileAtMost(image.filePath(), maxImageBytes);
            break;
        }
        default:
            qWarning() << "Invalid type for data pack parse task!";
            return {};
    }
    QImage image;
    // On failure `image` is still null, which is what the caller gets.
    if (!raw || !readPackImage(std::move(*raw), &image))
        warnNoImage(path);
    return image;
}

bool validate(const QFileInfo& file)
{
    DataPack pack(file);
    return validateAs(pack);
}

bool validateResourcePack(const QFileInfo& file)
{
    // Built as a ResourcePack, not a DataPack, so that the file is judged as that type; the object
    // lives only for this check.
    ResourcePack pack(file);
    return validateAs(pack);
}

}  // namespace DataPackUtils
