#pragma once

#include <QString>

#include "tasks/Task.h"

class AssetIndexPrefetch;
class PackProfile;
class SettingsObject;
namespace Net {
class Context;
}  // namespace Net

// What the game file tasks need of the game instance. The instance lives on a higher floor, so the tasks
// see it only through this.
class GameFilesOwner
{
public:
    virtual ~GameFilesOwner() = default;

    virtual PackProfile* getPackProfile() const = 0;
    // The name users know the instance by, for job names and log lines.
    virtual QString gameFilesName() const = 0;
    // The launcher's settings with the store address overrides; may be null.
    virtual const SettingsObject* gameFilesSettings() const = 0;
    // What the downloads run with: network, download cache, limits.
    virtual const Net::Context& gameFilesNetwork() const = 0;
    // Absolute folders of the instance: its "libraries" and "jarmods" folders and the game folder's "lib".
    virtual QString getLocalLibraryPath() const = 0;
    virtual QString jarModsDir() const = 0;
    virtual QString libDir() const = 0;
    // The instance's running or finished request ahead for its asset index; null when there is none.
    virtual shared_qobject_ptr<AssetIndexPrefetch> assetIndexPrefetch() const { return nullptr; }
};
