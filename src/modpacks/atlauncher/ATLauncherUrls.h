#pragma once

#include <QString>

#include "settings/SettingKey.h"

class SettingsObject;

// Where the ATLauncher pack files and API are fetched from. Hidden settings point them at other servers
// (tests use servers on 127.0.0.1); an override that is not an http(s) address is ignored.
namespace ATLauncher {
inline const SettingKey<QString> downloadUrlOverride{"ATLauncherDownloadURLOverride"};
inline const SettingKey<QString> apiUrlOverride{"ATLauncherAPIURLOverride"};

// Both end in a slash, so paths are appended as they are. `settings` may be null.
QString downloadBaseUrl(const SettingsObject* settings);
QString apiBaseUrl(const SettingsObject* settings);
}  // namespace ATLauncher
