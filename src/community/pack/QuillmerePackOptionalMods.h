#pragma once

#include <QJsonObject>
#include <QString>

// The optional mods the player disabled in the community instance's game folder. The installer would delete or
// replace such a mod, so it runs with them enabled and they are disabled again afterwards. Disk work, for a pool
// thread: the record is read, each mod hashed and renamed.
namespace QuillmerePackOptionalMods {
// The mods enabled for the installer, and the folder they are in.
struct Enabled
{
    QString gameFolder;
    // The record's key of each mod, with the location it had.
    QJsonObject mods;
};

// Enables each optional mod of the record that lies under its disabled name with the recorded digest, adding it
// to `enabled`. Empty on success; else why it stopped, with the mods enabled so far in `enabled`.
QString enableDisabled(const QString& gameFolder, Enabled& enabled, bool french);
// Disables each mod of `enabled` again where the record says it lies now (else where it was); those that could
// not be disabled stay in `enabled`. True when none is left.
bool disableAgain(Enabled& enabled);
}  // namespace QuillmerePackOptionalMods
