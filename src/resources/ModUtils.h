#pragma once

#include <QByteArray>
#include <QPixmap>

class Mod;

// The readers of mod files.
namespace ModUtils {
// Icons larger than this are not read.
constexpr qint64 maxIconBytes = 32 * 1024 * 1024;

// Reads the details' icon from the mod file or folder into the mod's cache entry and `pixmap`.
bool loadIconFile(const Mod& mod, QPixmap* pixmap);
bool processIconPNG(const Mod& mod, QByteArray&& bytes, QPixmap* pixmap);
}  // namespace ModUtils
