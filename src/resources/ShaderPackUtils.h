#pragma once

#include <QFileInfo>

#include "resources/packs/ShaderPack.h"

// Recognises a shader pack by its "shaders" folder. The level changes nothing for shader packs.
namespace ShaderPackUtils {
enum class ProcessingLevel { Complete, Quick };

// Whether the file or folder at `path` of kind `type` holds a shaders folder; touches no pack.
bool read(const QString& path, ResourceType type);

bool process(ShaderPack& pack, ProcessingLevel level);
bool processZIP(ShaderPack& pack, ProcessingLevel level);
bool processFolder(ShaderPack& pack, ProcessingLevel level);
bool validate(const QFileInfo& file);
}  // namespace ShaderPackUtils
