/*
 * Reads a texture pack's description and image from a folder or a ZIP archive, with a size limit
 * on both, and hands them to a pack as a separate step. A read fills a Contents value, and apply
 * then copies into the pack only what was found. The process functions for a whole pack chain
 * these two steps, while validate and readImage stop before a pack is changed. The two files can
 * come in either order inside an archive, so the archive walk keeps track of which it has met.
 */
#include "TexturePackUtils.h"

#include <QDebug>

#include "archive/ArchiveReader.h"
#include "filesystem/PathUtils.h"
#include "resources/DataPackUtils.h"
#include "resources/ResourceImageQueue.h"

namespace {
constexpr qint64 maxTextBytes = DataPackUtils::maxMetadataBytes;
constexpr qint64 maxTextureImageBytes = DataPackUtils::maxImageBytes;

// Writes `image` only after a successful decode, so a refused image leaves the caller's value as
// it was, which is null in a fresh Contents.
bool decodeTextureImage(QByteArray&& raw, QImage* image)
{
    const QImage decoded = QImage::fromData(raw);
    if (decoded.isNull()) {
        qWarning() << "Failed to parse pack.png.";
        return false;
    }
    *image = ResourceImageQueue::cachedForm(decoded);
    return true;
}

void takeText(QByteArray&& raw, TexturePackUtils::Contents& contents)
{
    contents.description = QString::fromUtf8(raw);
    contents.hasDescription = true;
}

// The text is required and is stored before the image is tried, so a false result can still leave
// a description in `contents`. A quick read succeeds on the text alone; a complete one also needs
// an image that decodes.
bool readTextureFolder(const QString& path,
                       TexturePackUtils::ProcessingLevel level,
                       TexturePackUtils::Contents& contents)
{
    const QFileInfo text(FS::PathCombine(path, "pack.txt"));
    if (!text.isFile())
        return false;
    std::optional<QByteArray> raw = DataPackUtils::readFileAtMost(text.filePath(), maxTextBytes);
    if (!raw)
        return false;
    takeText(std::move(*raw), contents);
    if (level == TexturePackUtils::ProcessingLevel::Quick)
        return true;
    const QFileInfo image(FS::PathCombine(path, "pack.png"));
    if (!image.isFile())
        return false;
    std::optional<QByteArray> bytes = DataPackUtils::readFileAtMost(image.filePath(), maxTextureImageBytes);
    return bytes && decodeTextureImage(std::move(*bytes), &contents.image);
}

// `imageRefused` tells a walk that ended on an undecodable image from one the reader could not make.
bool walkTextureArchive(const QString& path,
                        OvxZip::ArchiveReader::Reading reading,
                        TexturePackUtils::ProcessingLevel level,
                        TexturePackUtils::Contents& contents,
                        bool& imageRefused)
{
    OvxZip::ArchiveReader archive(path, 10240, reading);
    // Only the first entry of each name counts. The flags also tell when both have been met and
    // the walk can end.
    bool textSeen = false;
    bool imageSeen = false;
    const bool quick = level == TexturePackUtils::ProcessingLevel::Quick;
    return archive.parse([&](OvxZip::ArchiveReader::File* file, bool& stop) {
        const QString name = file->filename();
        if (!textSeen && name == "pack.txt") {
            textSeen = true;
            // With pack.txt first, a quick read ends here and a complete one goes on to look for
            // pack.png; with pack.png first, either kind ends here.
            stop = imageSeen || quick;
            // An oversized text is no description.
            if (std::optional<QByteArray> raw = file->readAtMost(maxTextBytes))
                takeText(std::move(*raw), contents);
            return true;
        }
        if (!imageSeen && name == "pack.png") {
            imageSeen = true;
            stop = textSeen;
            std::optional<QByteArray> raw = file->readAtMost(maxTextureImageBytes);
            imageRefused = !raw || !decodeTextureImage(std::move(*raw), &contents.image);
            return !imageRefused;
        }
        // Other entries are passed over, and lacking one of the two files is no failure for this
        // callback, unlike for a folder. A caller that needs a description must therefore look at
        // the contents.
        return true;
    });
}

// Front to back first, so a quick read stops early; an archive the streaming reader cannot walk is read again
// through its directory.
bool readTextureArchive(const QString& path,
                        TexturePackUtils::ProcessingLevel level,
                        TexturePackUtils::Contents& contents)
{
    using Reading = OvxZip::ArchiveReader::Reading;
    bool imageRefused = false;
    if (walkTextureArchive(path, Reading::ZipStreaming, level, contents, imageRefused))
        return true;
    // The image was reached and refused, so a second walk would only meet the same bytes again.
    if (imageRefused)
        return false;
    // The broken walk may already have stored a description or an image; the second one starts
    // from nothing so that the results of the two don't mix.
    contents = TexturePackUtils::Contents();
    return walkTextureArchive(path, Reading::Seeking, level, contents, imageRefused);
}

bool processTextureWith(TexturePack& pack, TexturePackUtils::ProcessingLevel level, ResourceType type)
{
    TexturePackUtils::Contents contents;
    const bool read = TexturePackUtils::read(pack.fileinfo().filePath(), type, level, contents);
    // Applied even when the read failed: a folder with a readable pack.txt but no pack.png still
    // gives its pack the description.
    TexturePackUtils::apply(contents, pack);
    return read;
}
}  // namespace

namespace TexturePackUtils {

bool read(const QString& path, ResourceType type, ProcessingLevel level, Contents& contents)
{
    switch (type) {
        case ResourceType::ZIPFILE:
            return readTextureArchive(path, level, contents);
        case ResourceType::FOLDER:
            return readTextureFolder(path, level, contents);
        default:
            qWarning() << "Invalid type for resource pack parse task!";
            return false;
    }
}

void apply(const Contents& contents, TexturePack& pack)
{
    // The flag, rather than a test for empty text, lets an empty pack.txt clear an earlier
    // description while a missing one leaves it alone.
    if (contents.hasDescription)
        pack.setDescription(contents.description);
    if (!contents.image.isNull())
        pack.setImage(contents.image);
}

bool process(TexturePack& pack, ProcessingLevel level)
{
    return processTextureWith(pack, level, pack.type());
}

// The kind is fixed by the caller here; the pack's own type is not consulted.
bool processFolder(TexturePack& pack, ProcessingLevel level)
{
    return processTextureWith(pack, level, ResourceType::FOLDER);
}

bool processZIP(TexturePack& pack, ProcessingLevel level)
{
    return processTextureWith(pack, level, ResourceType::ZIPFILE);
}

bool processPackTXT(TexturePack& pack, QByteArray&& raw)
{
    pack.setDescription(QString::fromUtf8(raw));
    return true;
}

bool processPackPNG(const TexturePack& pack, QByteArray&& raw)
{
    QImage image;
    if (!decodeTextureImage(std::move(raw), &image))
        return false;
    pack.setImage(image);
    return true;
}

QImage readImage(const QString& path, ResourceType type)
{
    // Stays empty when the image is missing or could not be read within the limit; both cases end,
    // like a failed decode, in the warning below and a null image.
    std::optional<QByteArray> raw;
    switch (type) {
        case ResourceType::ZIPFILE: {
            OvxZip::ArchiveReader archive(path);
            if (const auto entry = archive.goToFile("pack.png"))
                raw = entry->readAtMost(maxTextureImageBytes);
            break;
        }
        case ResourceType::FOLDER: {
            const QFileInfo image(FS::PathCombine(path, "pack.png"));
            if (image.isFile())
                raw = DataPackUtils::readFileAtMost(image.filePath(), maxTextureImageBytes);
            break;
        }
        default:
            qWarning() << "Invalid type for resource pack parse task!";
            return {};
    }
    QImage image;
    if (!raw || !decodeTextureImage(std::move(*raw), &image))
        qWarning() << "Texture pack at" << path << "does not have a valid pack.png";
    return image;
}

bool validate(const QFileInfo& file)
{
    // Read without a pack to apply it to: a dropped file is told apart on the pool, where no pixmap may be made.
    Contents contents;
    // Made only to learn the file's kind; nothing that is read goes into it.
    const TexturePack pack(file);
    // The description test is needed because an archive without a pack.txt can still be read with
    // success.
    return read(file.filePath(), pack.type(), ProcessingLevel::Quick, contents) && !contents.description.isEmpty();
}

}  // namespace TexturePackUtils
