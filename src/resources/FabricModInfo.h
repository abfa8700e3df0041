#pragma once

#include <QByteArray>

#include "resources/ModDetails.h"

namespace ModUtils {
// The details of "fabric.mod.json"; a file without a schema version gives only id, version, name and description.
ModDetails ReadFabricModInfo(const QByteArray& contents);
// The details of "quilt.mod.json" of schema version 1; a failed requirement is logged and ends the reading.
ModDetails ReadQuiltModInfo(const QByteArray& contents);
}  // namespace ModUtils
