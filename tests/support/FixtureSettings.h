#pragma once

#include <QString>
#include <memory>

#include "settings/INISettingsObject.h"
#include "util/MainThreadCheck.h"

// A settings object over a file of the test's own, read here as fixture work.
inline std::unique_ptr<INISettingsObject> fixtureSettings(const QString& path)
{
    const MainThreadCheck::AllowedHere fixture;
    return std::make_unique<INISettingsObject>(path);
}
