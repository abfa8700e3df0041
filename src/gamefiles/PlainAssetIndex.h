#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

// The plain form of an asset index, read straight from its text: one object holding "objects" (each entry an
// object of a string "hash" and a whole "size"), "virtual" and "map_to_resources" as true or false, each key
// once, every string printable ASCII without escapes. The game's servers hand out indexes of that form, and
// this reads them several times faster than a general JSON parse. Any other text, valid JSON or not, gets no
// answer here: the general parse decides it and tells its errors.
namespace PlainAssetIndex {

// Its texts lie in the text read, which must outlive it; taking them as strings is left to the reader's
// threads.
struct Entry
{
    QByteArrayView name;
    // Empty when the entry has none.
    QByteArrayView hash;
    // -1 when the entry has none.
    qint64 size = -1;
};

struct Index
{
    std::optional<bool> isVirtual;
    std::optional<bool> mapToResources;
    // In the order of their names, as a parsed JSON object holds them.
    QList<Entry> entries;
};

std::optional<Index> read(QByteArrayView text);

}  // namespace PlainAssetIndex
