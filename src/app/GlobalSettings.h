#pragma once

#include <QString>
#include <optional>

class LauncherSettingsObject;
class LogModel;
namespace ModPlatform {
class PlatformRegistry;
}  // namespace ModPlatform

// What the launcher-wide registrations need from services that are not settings themselves.
struct GlobalSettingsContext
{
    // The launcher log model, sized from the console settings; may be null.
    LogModel* logModel = nullptr;
    // Default base address of the file-host paste service (paste type 0), for migrating "PastebinURL".
    QString pasteType0DefaultBase;
    // Memory total for the default Java heap; 0 reads it from the machine.
    quint64 totalRamMiB = 0;
    // The platforms whose keys and tokens are sealed and whose override addresses are repaired; null: none.
    const ModPlatform::PlatformRegistry* platforms = nullptr;
    // The default downloads folder as looked up ahead; none looks it up here (the user's folder list, a file).
    std::optional<QString> downloadsFolder;
};

// Registers every launcher-wide setting with its older keys and default, in a fixed order, and repairs
// bad stored values on the way (paste service, override addresses, clear-text secrets).
void registerGlobalSettings(LauncherSettingsObject* settings, const GlobalSettingsContext& context);
