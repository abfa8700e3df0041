#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "nbt/Tag.h"

// Reading and writing whole tag files: big-endian, one named compound at the root.
namespace Nbt {

enum class Compression { None, Gzip, Zlib };

// Limits that keep hostile input from taking the process down.
constexpr int MaxDepth = 512;
constexpr qint64 MaxInflatedSize = qint64(64) << 20;

struct ReadResult
{
    std::optional<Root> root;
    // Empty when a root was read.
    QString error;
    Compression compression = Compression::None;
};

// Detects gzip, zlib or plain data by its first bytes, inflates at most MaxInflatedSize bytes and reads the
// root. Nothing here throws; bad input comes back as an error text.
ReadResult read(const QByteArray& data);
// Uncompressed data only.
ReadResult readUncompressed(const QByteArray& data);

// The encoded root, compressed as asked; nothing when a name, string or array is too long for the format or
// a list holds items of mixed types.
std::optional<QByteArray> write(const Root& root, Compression compression = Compression::None);

}  // namespace Nbt
