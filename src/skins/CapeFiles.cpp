/*
 * Keeps capes as PNG files and turns them into images, as work for a pool thread. read() takes for
 * each cape the first source that works: the bytes sent with the account, then the file in the
 * folder, then a web address handed back for the caller to fetch. decode() looks at files alone,
 * so it can pick up capes once they have been stored. A file under its final name marks a cape as
 * stored, and no step here replaces one.
 */
#include "CapeFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "filesystem/FileIO.h"
#include "filesystem/PathUtils.h"
#include "platform/MoveWithoutReplacing.h"
#include "skins/SkinImport.h"
#include "skins/SkinList.h"
#include "util/MainThreadCheck.h"

namespace {
// A cape image is a few KiB; a larger file is no cape.
constexpr qint64 maxCapeFileBytes = 1024 * 1024;

void store(const QImage& image, const QString& path)
{
    if (QFileInfo::exists(path))
        return;
    const QString temporary = SkinImportFile::temporaryPath(QFileInfo(path).absolutePath());
    // The name alone says the cape is stored, so its data is on disk first.
    if (image.save(temporary, "PNG") && FS::syncFiles({temporary}) &&
        Platform::moveWithoutReplacing(temporary, path) == Platform::MoveResult::Moved)
        return;
    QFile::remove(temporary);
}

QImage decodeFile(const QString& path)
{
    const QFileInfo info(path);
    // isFile() follows links, so a link to a file needs its own check.
    if (!info.isFile() || info.isSymLink() || info.size() > maxCapeFileBytes)
        return {};
    QImageReader reader(path, "PNG");
    return reader.read();
}
}  // namespace

namespace CapeFiles {
QString path(const QString& capesFolder, const QString& id)
{
    return FS::PathCombine(capesFolder, SkinList::safeSkinFileName(id));
}

Read read(const QString& capesFolder, const QMap<QString, Cape>& capes)
{
    MainThreadCheck::warnIfMain("reading the capes");
    Read found;
    FS::ensureFolderPathExists(capesFolder);
    for (auto it = capes.cbegin(); it != capes.cend(); ++it) {
        const QString file = path(capesFolder, it.key());
        if (!it->data.isEmpty()) {
            // Bytes that are no image fall through to the file and then to the address.
            const QImage image = QImage::fromData(it->data, "PNG");
            if (!image.isNull()) {
                store(image, file);
                found.images.insert(it.key(), image);
                continue;
            }
        }
        if (const QImage image = decodeFile(file); !image.isNull()) {
            found.images.insert(it.key(), image);
            continue;
        }
        const QUrl url(it->url);
        // A file that is there but does not decode is not asked for, since its name already counts
        // as stored.
        if (!QFileInfo::exists(file) && (url.scheme() == "https" || url.scheme() == "http"))
            found.toDownload.insert(it.key(), url);
    }
    return found;
}

QHash<QString, QImage> decode(const QString& capesFolder, const QStringList& ids)
{
    MainThreadCheck::warnIfMain("decoding the capes");
    QHash<QString, QImage> images;
    for (const QString& id : ids)
        if (const QImage image = decodeFile(path(capesFolder, id)); !image.isNull())
            images.insert(id, image);
    return images;
}
}  // namespace CapeFiles
