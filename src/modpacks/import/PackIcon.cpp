#include "PackIcon.h"

#include <QDebug>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>

#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "filesystem/PathUtils.h"
#include "instances/IconUtils.h"
#include "platform/FileClone.h"
#include "util/MainThreadCheck.h"

namespace {
// Taken keys are numbered up to here; a pack past it keeps the key it was given, without its icon.
constexpr int maxIconNumber = 1000;
// An icon this large is no icon: it is left where it is.
constexpr qint64 maxIconSize = 8 * 1024 * 1024;

// The keys the icon files directly in the folder answer to: base name and whole name, as the icon list finds them.
QSet<QString> iconKeysIn(const QString& folder)
{
    QSet<QString> keys;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (IconUtils::isIconSuffix(info.suffix()))
            keys << info.completeBaseName() << info.fileName();
    }
    return keys;
}

QString packIconIn(const QString& folder, const QString& iconKey)
{
    for (const auto& [where, key] : {std::pair{folder, iconKey}, std::pair{folder, QString("icon.png")},
                                     std::pair{FS::PathCombine(folder, "overrides"), QString("icon.png")}}) {
        if (const QString found = IconUtils::findBestIconIn(where, key); !found.isEmpty())
            return found;
    }
    return {};
}
}  // namespace

namespace PackImport {
void syncInstalledIcon(const QString& iconsFolder, const InstalledIcon& icon)
{
    MainThreadCheck::warnIfMain("putting a pack's icon on disk");
    if (!FS::syncFiles({icon.path}) || !FS::syncFolder(iconsFolder))
        qWarning() << "The pack's icon" << icon.path << "may not be on disk yet";
}

std::optional<InstalledIcon> installIcon(const QString& iconsFolder,
                                         const QSet<QString>& takenKeys,
                                         const QString& folder,
                                         const QString& iconKey)
{
    MainThreadCheck::warnIfMain("installing a pack's icon");
    const QString found = packIconIn(folder, iconKey);
    if (found.isEmpty())
        return std::nullopt;
    if (QFileInfo(found).size() > maxIconSize) {
        qWarning() << "Not installing the pack's icon" << found << "-" << FS::tooLargeText("it", maxIconSize);
        return std::nullopt;
    }
    const QString suffix = QFileInfo(found).suffix();
    const QSet<QString> taken = takenKeys | iconKeysIn(iconsFolder);
    QString key = iconKey;
    for (int number = 2;; ++number) {
        if (!taken.contains(key)) {
            // The key comes from the pack: a name that holds a path is refused.
            const FS::ConfinedPath target(iconsFolder, key + '.' + suffix, FS::ConfinedPath::OneName);
            if (!target.isValid()) {
                qWarning() << "Refusing to install an icon as" << key << "-" << target.reason();
                return std::nullopt;
            }
            // Made exclusively: a file that came meanwhile under the name is never replaced.
            std::error_code error;
            if (Platform::cloneOrCopyRegularFile(found, target.path(), error)) {
                QImageReader reader(target.path());
                return InstalledIcon{key, target.path(), reader.read()};
            }
            if (error != std::errc::file_exists) {
                qWarning() << "Could not install the pack's icon" << found << "-"
                           << QString::fromStdString(error.message());
                return std::nullopt;
            }
        }
        if (number > maxIconNumber)
            return std::nullopt;
        key = QString("%1_%2").arg(iconKey).arg(number);
    }
}
}  // namespace PackImport
