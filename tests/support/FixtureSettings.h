#pragma once

#include <QString>
#include <memory>

#include "settings/INISettingsObject.h"
#include "util/MainThreadCheck.h"

// A settings file of the test's own, read here as fixture work.
inline INISettingsObject::Read readFixtureSettings(const QString& path)
{
    const MainThreadCheck::AllowedHere fixture;
    return INISettingsObject::readFile(path);
}

// A settings object over a file of the test's own, read here as fixture work.
inline std::unique_ptr<INISettingsObject> fixtureSettings(const QString& path)
{
    return std::make_unique<INISettingsObject>(path, readFixtureSettings(path));
}

// Merges a settings file into `ini` as the test's own look at it (one the launcher wrote, say).
inline bool loadFixtureIni(INIFile& ini, const QString& path)
{
    const MainThreadCheck::AllowedHere fixture;
    return ini.loadFile(path);
}
