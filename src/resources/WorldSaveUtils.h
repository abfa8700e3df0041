#pragma once

#include <QDir>
#include <QFileInfo>
#include <tuple>

#include "resources/packs/WorldSave.h"

// Finds a world save in a file or folder: a folder holding "level.dat", directly or inside a "saves" folder.
namespace WorldSaveUtils {
enum class ProcessingLevel { Complete, Quick };

// Found, the world folder's name, and whether it lay inside "saves".
using Found = std::tuple<bool, QString, bool>;

Found contains_level_dat(const QDir& dir, bool saves = false);

bool process(WorldSave& save, ProcessingLevel level);
bool processZIP(WorldSave& save, ProcessingLevel level);
bool processFolder(WorldSave& save, ProcessingLevel level);
bool validate(const QFileInfo& file);
}  // namespace WorldSaveUtils
