#pragma once

#include <QByteArray>
#include <QList>

#include "filesystem/Links.h"

class QIODevice;

// Blocks exchanged between the launcher and the link helper: a 32-bit big-endian size of what follows,
// then the content in Qt's data-stream form at its default version.
namespace FS::LinkProtocol {
QByteArray encodeRequest(const QList<LinkPair>& pairs);
QByteArray encodeResults(const QList<LinkResult>& results);

enum class ReadState { NeedMore, Done, Malformed };

// Reads one block from device once all its announced bytes have arrived. blockSize holds the announced
// size between calls (0 while the size field has not been read); the caller resets it per connection.
ReadState readRequest(QIODevice& device, quint32& blockSize, QList<LinkPair>& pairs);
ReadState readResults(QIODevice& device, quint32& blockSize, QList<LinkResult>& results);
}  // namespace FS::LinkProtocol
