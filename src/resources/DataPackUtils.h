#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <optional>

#include "resources/packs/DataPack.h"

// The readers of data packs and resource packs: "pack.mcmeta" (formats and a description rendered from the
// game's text components to escaped rich text) and "pack.png". They log their trouble and never throw.
namespace DataPackUtils {
// Larger files count as unreadable, so a packed bomb cannot fill the memory.
constexpr qint64 maxMetadataBytes = 4 * 1024 * 1024;
constexpr qint64 maxImageBytes = 32 * 1024 * 1024;

enum class ProcessingLevel { Complete, Quick };

// What a read found, before any of it reaches a pack. `hasMetadata` says whether the formats and the
// description were accepted; a null image means none was accepted.
struct Contents
{
    bool hasMetadata = false;
    int packFormat = 0;
    PackFormat minFormat{0, 0};
    PackFormat maxFormat{0, 0};
    QString description;
    QImage image;
};

// Reads the pack at `path` of kind `type` without touching any pack or the pixmap cache, so any thread may
// run it. The result is process's: whether the pack was read.
bool read(const QString& path, ResourceType type, ProcessingLevel level, Contents& contents);
// Hands what was read to the pack through its setters.
void apply(const Contents& contents, DataPack& pack);

bool process(DataPack* pack, ProcessingLevel level);
bool processFolder(DataPack* pack, ProcessingLevel level);
bool processZIP(DataPack* pack, ProcessingLevel level);
bool processMCMeta(DataPack* pack, QByteArray&& raw);
// A number, or an array of major and minor; (0, 0) for anything else.
PackFormat parseVersion(const QJsonValue& value);

QString processComponent(const QJsonValue& value, bool strikethrough = false, bool underline = false);
QString processComponent(const QJsonArray& value, bool strikethrough = false, bool underline = false);
QString processComponent(const QJsonObject& value, bool strikethrough = false, bool underline = false);
// `style="…"` with attribute-escaped values, or empty.
QString buildStyle(const QJsonObject& obj);

bool processPackPNG(const DataPack* pack, QByteArray&& raw);
// The image of the pack at `path` of kind `type`, in the form the rows cache, for a pack whose cached image was
// evicted; null when it has none. It touches no pack and no pixmap, so the pool runs it.
QImage readImage(const QString& path, ResourceType type);

bool validate(const QFileInfo& file);
bool validateResourcePack(const QFileInfo& file);

// The whole of a regular file, or nothing when it is larger than `limit` or cannot be read.
std::optional<QByteArray> readFileAtMost(const QString& path, qint64 limit);
}  // namespace DataPackUtils
