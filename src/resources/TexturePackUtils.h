#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QImage>

#include "resources/packs/TexturePack.h"

// The readers of texture packs: "pack.txt" as plain text and "pack.png". They never throw.
namespace TexturePackUtils {
enum class ProcessingLevel { Complete, Quick };

// What a read found, before any of it reaches a pack; a null image means none was accepted.
struct Contents
{
    bool hasDescription = false;
    QString description;
    QImage image;
};

// Reads the pack at `path` of kind `type` without touching any pack or the pixmap cache.
bool read(const QString& path, ResourceType type, ProcessingLevel level, Contents& contents);
void apply(const Contents& contents, TexturePack& pack);

bool process(TexturePack& pack, ProcessingLevel level);
bool processFolder(TexturePack& pack, ProcessingLevel level);
bool processZIP(TexturePack& pack, ProcessingLevel level);
bool processPackTXT(TexturePack& pack, QByteArray&& raw);
bool processPackPNG(const TexturePack& pack, QByteArray&& raw);
// The image of the pack at `path` of kind `type`, in the form the rows cache, for a pack whose cached image was
// evicted; null when it has none. It touches no pack and no pixmap, so the pool runs it.
QImage readImage(const QString& path, ResourceType type);

// Whether the file is a texture pack; it touches neither a pack nor the pixmap cache, so any thread may ask.
bool validate(const QFileInfo& file);
}  // namespace TexturePackUtils
