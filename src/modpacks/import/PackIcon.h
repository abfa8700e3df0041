#pragma once

#include <QImage>
#include <QSet>
#include <QString>
#include <optional>

namespace PackImport {
// A pack's icon, copied into the icons folder.
struct InstalledIcon
{
    QString key;
    QString path;
    // Decoded from the copy, for the icon list to show it without reading it again; null when it did not decode.
    QImage image;
};

// Looks for the icon of `iconKey`, else "icon.png", else "overrides/icon.png" in `folder` and copies the first
// found into `iconsFolder` under the key, or under the key with a number when an icon file there or one of
// `takenKeys` has it: an import never replaces an icon that other instances may show. The copy is closed
// unsynced (syncInstalledIcon puts it on disk); nothing when none was installed. Disk work, for a pool thread.
std::optional<InstalledIcon> installIcon(const QString& iconsFolder,
                                         const QSet<QString>& takenKeys,
                                         const QString& folder,
                                         const QString& iconKey);
// Puts an installed icon and its name in the icons folder on disk; a warning when it could not. Disk work, for a
// pool thread.
void syncInstalledIcon(const QString& iconsFolder, const InstalledIcon& icon);
}  // namespace PackImport
