#pragma once

#include <QByteArray>
#include <QString>

#include <QByteArrayView>
#include <QList>

#include <functional>
#include <optional>

#include "nbt/Tag.h"

// Reading and writing whole tag files: big-endian, one named compound at the root.
namespace Nbt {

enum class Compression { None, Gzip, Zlib };

// Limits that keep hostile input from taking the process down.
constexpr int MaxDepth = 512;
constexpr qint64 MaxInflatedSize = qint64(64) << 20;
// What the tags made from one file may take in memory, by an estimate per tag; a list of millions of
// one-byte items fits in a small gzip file but takes tens of bytes per item once made.
constexpr qint64 MaxBuiltSize = qint64(256) << 20;

struct ReadResult
{
    std::optional<Root> root;
    // Empty when a root was read.
    QString error;
    Compression compression = Compression::None;
    // Whether the whole root, the members a filter left out included, fits in MaxBuiltSize: a filtered read
    // of a file may succeed where reading all of it, to change and write it back, is refused.
    bool wholeFits = true;
};

// Asked for every member of a compound with the names from the root down to it (the root's own name left
// out; list items add no name): a member it refuses is checked like any other but not kept, which spares a
// reader that needs a few tags the cost of the rest.
using Filter = std::function<bool(const QList<QByteArrayView>& path)>;

// Detects gzip, zlib or plain data by its first bytes, inflates at most MaxInflatedSize bytes and reads the
// root, all of it or what `keep` keeps, in at most MaxBuiltSize bytes of tags. Nothing here throws; bad input
// and a failed allocation come back as an error text.
ReadResult read(const QByteArray& data, const Filter& keep = {});
// Uncompressed data only.
ReadResult readUncompressed(const QByteArray& data, const Filter& keep = {});

// The encoded root, compressed as asked; nothing when a name, string or array is too long for the format, a
// list holds items of mixed types or memory runs out.
std::optional<QByteArray> write(const Root& root, Compression compression = Compression::None);
// The same for a root compound written under another name, so a caller need not copy a tree to rename it.
std::optional<QByteArray> write(const QByteArray& name,
                                const Compound& compound,
                                Compression compression = Compression::None);

}  // namespace Nbt
