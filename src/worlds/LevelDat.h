#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <optional>

#include "nbt/NbtIO.h"
#include "nbt/Tag.h"

// A world's level.dat and its neighbours: gzip-compressed tag files with an unnamed root.
namespace LevelDat {
// Files read from a world are never larger than this, before and after inflation.
constexpr qint64 MaxFileSize = qint64(64) << 20;

// Nothing for data that is not gzip, not a tag file, or has a named root. `wholeFits`, when given, tells
// whether all of the file could be read, to be changed and written back (Nbt::ReadResult::wholeFits).
std::optional<Nbt::Root> parse(const QByteArray& data, const Nbt::Filter& keep = {}, bool* wholeFits = nullptr);
// Keeps what the world list shows of a level.dat: the name, last played time, game type and seeds.
bool isShownTag(const QList<QByteArrayView>& path);
// Uncompressed.
std::optional<QByteArray> serialize(const Nbt::Root& root);

// The absolute path of the file inside a world folder, or empty when there is none.
QString fileInFolder(const QFileInfo& folder, const QString& name);
// The whole file, or empty when it is missing, unreadable or too large.
QByteArray readFromFolder(const QFileInfo& folder, const QString& name);
// Compresses and atomically replaces the folder's existing level.dat; never creates one.
bool writeToFolder(const QFileInfo& folder, const QByteArray& uncompressed);

// The Long child of a compound, with the warnings for a missing child or a parent that is no compound.
std::optional<qint64> readLong(const Nbt::Tag* parent, const QString& name);
// The seed of a world_gen_settings.dat; 0 when absent.
qint64 loadSeed(const QByteArray& data);
}  // namespace LevelDat
