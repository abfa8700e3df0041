/*
 * Renames disabled optional mods to their normal names before the installer runs, and back
 * afterwards. Both passes share one `Enabled` value: the first adds each mod it renamed, the
 * second keeps only those it could not rename back. The second pass is needed even when the first
 * stopped with an error, since some mods may be renamed by then.
 */
#include "QuillmerePackOptionalMods.h"

#include <QFile>
#include <QFileInfo>

#include "QuillmerePackFiles.h"

using namespace QuillmerePackFiles;

namespace QuillmerePackOptionalMods {
QString enableDisabled(const QString& gameFolder, Enabled& enabled, bool french)
{
    const auto text = [french](const char* fr, const char* en) { return QString::fromUtf8(french ? fr : en); };
    // Mods an earlier run could not disable again stay listed, so that this run's end tries them once more.
    if (enabled.gameFolder != gameFolder)
        enabled = {gameFolder, {}};
    QString error;
    const std::optional<QJsonObject> record = readRecord(gameFolder, &error, french);
    if (!record)
        return error;
    const QJsonObject files = record->value("cachedFiles").toObject();
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        if (!entry.value("isOptional").toBool())
            continue;
        const QString location = entry.value("cachedLocation").toString();
        const QString path = managedPath(gameFolder, location);
        // A file already under its normal name is not disabled, so it is left alone and not listed
        // for disabling later.
        if (path.isEmpty() || QFileInfo::exists(path))
            continue;
        const QString disabled = managedPath(gameFolder, disabledForm(location));
        if (disabled.isEmpty() || !QFileInfo::exists(disabled))
            continue;
        // Checked before the rename, so a modified mod stays under its disabled name; the mods
        // handled earlier in the loop stay enabled and listed.
        if (!digestMatches(disabled, entry.value("linkedFileHash").toObject()))
            return text("Un mod facultatif désactivé a été modifié : %1",
                        "A disabled optional mod has been modified: %1")
                .arg(location);
        if (!QFile::rename(disabled, path))
            return text("Impossible de conserver le choix d'un mod facultatif.",
                        "Could not preserve an optional mod selection.");
        // Listed only once the rename succeeded. The key finds the mod again if the installer
        // changes its location.
        enabled.mods.insert(it.key(), location);
    }
    return {};
}

bool disableAgain(Enabled& enabled)
{
    if (enabled.mods.isEmpty())
        return true;
    const QString& gameFolder = enabled.gameFolder;
    // The installer may have moved a mod: its record says where. Without a record the mods are where they were.
    QString ignored;
    const QJsonObject files =
        readRecord(gameFolder, &ignored, false).value_or(QJsonObject()).value("cachedFiles").toObject();
    QJsonObject pending;
    for (auto it = enabled.mods.begin(); it != enabled.mods.end(); ++it) {
        QString location = files.value(it.key()).toObject().value("cachedLocation").toString();
        if (location.isEmpty())
            location = it.value().toString();
        const QString path = managedPath(gameFolder, location);
        // A mod that is gone has nothing left to disable, so it drops off the list instead of
        // being retried.
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        const QString disabled = managedPath(gameFolder, disabledForm(location));
        // QFile::rename does not overwrite, so a disabled name already taken leaves the mod
        // enabled and pending.
        if (disabled.isEmpty() || QFileInfo::exists(disabled) || !QFile::rename(path, disabled))
            pending.insert(it.key(), it.value());
    }
    // Assigned after the loop, which still iterates over the old list.
    enabled.mods = pending;
    return pending.isEmpty();
}
}  // namespace QuillmerePackOptionalMods
