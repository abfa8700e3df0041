#include "IconFolderScan.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "filesystem/BoundedRead.h"
#include "filesystem/FileIO.h"
#include "util/MainThreadCheck.h"

namespace {
// Icons are drawn at 128 px at most; a far larger picture is a mistake or a trap.
constexpr int maxIconSide = 4096;
// The largest an icon is drawn: 128 px on a screen of twice the density.
constexpr int shownIconSide = 256;

IconFileFacts factsOf(const QFileInfo& file)
{
    return {file.size(), file.lastModified().toMSecsSinceEpoch()};
}
}  // namespace

namespace IconScan {

QImage decodeIcon(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > maxIconSide || size.height() > maxIconSide))
        return {};
    QImage image = reader.read();
    if (image.isNull() || image.width() > maxIconSide || image.height() > maxIconSide)
        return {};
    // Scaled and converted here, so the window's thread only wraps the pixels and never scales a large one.
    if (image.width() > shownIconSide || image.height() > shownIconSide)
        image = image.scaled(shownIconSide, shownIconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage readIconFile(const QString& path)
{
    MainThreadCheck::warnIfMain("reading an icon file");
    const QFileInfo file(path);
    if (file.isSymLink() || !file.isFile() || file.size() > maxIconFileBytes)
        return {};
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly))
        return {};
    return decodeIcon(FS::readUpTo(input, maxIconFileBytes));
}

IconFolderScan scanFolder(const QString& folder, const QHash<QString, IconFileFacts>& known)
{
    MainThreadCheck::warnIfMain("reading the icons folder");
    IconFolderScan scan;
    scan.folder = folder;
    if (QFileInfo(folder).isSymLink() || !FS::ensureFolderPathExists(folder))
        return scan;
    scan.found = true;
    QStringList queue{folder};
    while (!queue.isEmpty()) {
        const QString current = queue.takeFirst();
        scan.folders.append(current);
        const QFileInfoList entries =
            QDir(current).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            // A link may lead out of the folder or back up its tree.
            if (entry.isSymLink())
                continue;
            if (entry.isDir()) {
                queue.append(entry.absoluteFilePath());
                continue;
            }
            if (!entry.isFile())
                continue;
            ScannedIconFile file{entry.absoluteFilePath(), factsOf(entry), false, {}};
            const auto was = known.constFind(file.path);
            if (was == known.cend() || *was != file.facts) {
                file.read = true;
                file.image = readIconFile(file.path);
            }
            scan.files.append(file);
        }
    }
    return scan;
}

}  // namespace IconScan
