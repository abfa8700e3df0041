#pragma once

#include <QByteArray>

#include "resources/ModDetails.h"

namespace ModUtils {
// The details of a legacy "mcmod.info": the first mod of its list.
ModDetails ReadMCModInfo(const QByteArray& contents);
// The details of "META-INF/mods.toml" or "META-INF/neoforge.mods.toml": the first mod table. The version stays
// as written, placeholders included.
ModDetails ReadMCModTOML(const QByteArray& contents);
// The details of the Forge loader itself, from its "forgeversion.properties".
ModDetails ReadForgeInfo(const QByteArray& contents);
}  // namespace ModUtils
