#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QImage>

#include "resources/Resource.h"

class Mod;

// The readers of mod files.
namespace ModUtils {
// Icons larger than this are not read.
constexpr qint64 maxIconBytes = 32 * 1024 * 1024;
// Descriptors and manifests larger than this are not read, so a packed bomb cannot fill the memory; a jar whose
// only descriptor is larger is still a mod, whose description says so.
constexpr qint64 maxDescriptorBytes = 4 * 1024 * 1024;

// Both levels read the same files for mods; the level is passed on unchanged.
enum class ProcessingLevel { Complete, Quick };

// Each stores the details it recognised in the mod and says whether it did; a failure leaves the mod as it was.
bool process(Mod& mod, ProcessingLevel level);
// One pass over the archive that stops once the deciding descriptor is known.
bool processZIP(Mod& mod, ProcessingLevel level);
// Recognised only by an "mcmod.info" directly inside the folder.
bool processFolder(Mod& mod, ProcessingLevel level);
bool processLitemod(Mod& mod, ProcessingLevel level);
// Whether the file is a mod: its processing recognises details with a mod id.
bool validate(const QFileInfo& file);

// The icon `iconFile` of the mod file or folder at `path`, decoded and in the form the rows cache; null (and a
// line in the log) when it cannot be read. It touches no mod and no pixmap, so the pool runs it.
QImage readIcon(const QString& path, ResourceType type, const QString& iconFile);
}  // namespace ModUtils
