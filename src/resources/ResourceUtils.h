#pragma once

#include <QFileInfo>

#include "modplatform/ResourceType.h"

namespace ResourceUtils {
// What kind of game resource a single file is. The readers are asked in a fixed order, so a mod archive that
// also carries pack files is a mod; a folder or a missing file is Unknown.
ModPlatform::ResourceType identify(QFileInfo file);
}  // namespace ResourceUtils
