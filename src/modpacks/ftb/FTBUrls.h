#pragma once

#include <QString>

#include "settings/SettingKey.h"

class SettingsObject;

// Where the FTB modpack API is asked. A hidden setting points it at another server (tests use one on
// 127.0.0.1); an override that is not an http(s) address with a host is ignored.
namespace FTB {
inline const SettingKey<QString> apiUrlOverride{"FTBAPIURLOverride"};

// Without a trailing slash: "/modpack/..." is appended. `settings` may be null.
QString apiBaseUrl(const SettingsObject* settings);
}  // namespace FTB
