#include "ModUtils.h"

#include <QDebug>
#include <QFile>

#include "archive/ArchiveReader.h"
#include "filesystem/ConfinedPath.h"
#include "resources/Mod.h"

namespace ModUtils {

bool processIconPNG(const Mod& mod, QByteArray&& bytes, QPixmap* pixmap)
{
    const QImage image = QImage::fromData(bytes);
    if (image.isNull()) {
        qWarning() << "Failed to parse mod logo:" << mod.details().iconFile << "from" << mod.name();
        return false;
    }
    *pixmap = mod.setIcon(image);
    return true;
}

bool loadIconFile(const Mod& mod, QPixmap* pixmap)
{
    const QString iconPath = mod.details().iconFile;
    if (iconPath.isEmpty()) {
        qWarning() << "No Iconfile set, be sure to parse the mod first";
        return false;
    }
    QString reason;
    switch (mod.type()) {
        case ResourceType::ZIPFILE: {
            OvxZip::ArchiveReader archive(mod.fileinfo().filePath());
            std::unique_ptr<OvxZip::ArchiveReader::File> entry = archive.goToFile(iconPath);
            if (!entry) {
                reason = "Failed to set '" + iconPath + "' as current file in zip archive";
                break;
            }
            std::optional<QByteArray> bytes = entry->readAtMost(maxIconBytes);
            if (bytes && processIconPNG(mod, std::move(*bytes), pixmap))
                return true;
            reason = bytes ? "invalid png image" : "the icon cannot be read or is too large";
            break;
        }
        case ResourceType::FOLDER: {
            // The icon must lie inside the mod folder, links resolved.
            const FS::ConfinedPath path(mod.fileinfo().filePath(), iconPath, FS::ConfinedPath::ResolveLinks);
            if (!path.isValid() || !QFileInfo(path.path()).isFile()) {
                reason = "file '" + iconPath + "' does not exists or is not a file";
                break;
            }
            QFile file(path.path());
            if (!file.open(QIODevice::ReadOnly)) {
                reason = "failed to open file " + path.path() + " " + file.errorString();
                break;
            }
            QByteArray bytes = file.read(maxIconBytes + 1);
            if (bytes.size() > maxIconBytes) {
                reason = "the icon is too large";
                break;
            }
            if (processIconPNG(mod, std::move(bytes), pixmap))
                return true;
            reason = "invalid png image";
            break;
        }
        case ResourceType::LITEMOD:
            reason = "litemods do not have icons";
            break;
        default:
            reason = "Invalid type for mod, can not load icon.";
            break;
    }
    qWarning() << "Mod at" << mod.fileinfo().filePath() << "does not have a valid icon:" << reason;
    return false;
}

}  // namespace ModUtils
