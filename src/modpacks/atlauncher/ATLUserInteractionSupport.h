#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "modpacks/atlauncher/ATLPackManifest.h"

namespace Meta {
class VersionList;
}  // namespace Meta

namespace ATLauncher {

// What an ATLauncher pack install asks the player. The widget side implements it with modal dialogs and
// hands it to the install task, which stays free of widgets.
class UserInteractionSupport
{
public:
    virtual ~UserInteractionSupport() = default;

    // The names of the optional mods to install; nothing when the player cancelled.
    virtual std::optional<QStringList> chooseOptionalMods(const PackVersion& version, QList<VersionMod> mods) = 0;
    // The id of the loader version to install, from `versions`, limited to `minecraftVersion` unless it is
    // empty; empty when nothing was chosen.
    virtual QString chooseVersion(std::shared_ptr<Meta::VersionList> versions, QString minecraftVersion) = 0;
    // Returns once the player has dismissed the message.
    virtual void displayMessage(QString message) = 0;
};

}  // namespace ATLauncher
