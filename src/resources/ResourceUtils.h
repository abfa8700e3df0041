#pragma once

#include <QFileInfo>
#include <QList>

#include "modplatform/ResourceType.h"

struct ResourceKind;

namespace ResourceUtils {
// The row among `kinds` that a single file is of: the rows' readers are asked by their identify rank, so a mod
// archive that also carries pack files is a mod. Null for a folder, a missing file or a file no row takes.
const ResourceKind* identify(const QFileInfo& file, const QList<const ResourceKind*>& kinds);
// The type of the built-in row a single file is of; Unknown when none takes it.
ModPlatform::ResourceType identify(const QFileInfo& file);
}  // namespace ResourceUtils
