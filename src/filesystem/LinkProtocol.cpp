/*
 * Turns link requests and results into size-prefixed blocks and back, for a socket that may
 * deliver them in pieces. Each encoder builds a body of an item count and its items, then puts the
 * size in front. Each reader first waits for a complete body, then parses it from memory, so a
 * half-arrived item is never parsed. The fields must be read in the order the encoders write them.
 */
#include "LinkProtocol.h"

#include <QDataStream>
#include <QIODevice>

namespace FS::LinkProtocol {
namespace {
// Far above any real link list; keeps a confused peer from making us buffer without end.
constexpr quint32 kMaxLinkBlockSize = 256u * 1024u * 1024u;

QByteArray linkBlockWithSize(const QByteArray& body)
{
    QByteArray block;
    QDataStream out(&block, QIODevice::WriteOnly);
    out << static_cast<qint32>(body.size());
    // Appended raw, since streaming the byte array would write its length a second time. An empty
    // list gives a 4-byte body, the count alone, and so an 8-byte block.
    block.append(body);
    return block;
}

// Takes the block body off the device once it is complete.
ReadState takeLinkBlock(QIODevice& device, quint32& blockSize, QByteArray& body)
{
    if (blockSize == 0) {
        if (device.bytesAvailable() < 4)
            return ReadState::NeedMore;
        QDataStream in(&device);
        in >> blockSize;
        // Even an empty list carries its 4-byte count, so a smaller size cannot be valid. The size
        // bytes are off the device by now, which is why blockSize must outlive a NeedMore.
        if (blockSize < 4 || blockSize > kMaxLinkBlockSize)
            return ReadState::Malformed;
    }
    if (device.bytesAvailable() < blockSize)
        return ReadState::NeedMore;
    body = device.read(blockSize);
    return ReadState::Done;
}

template <typename Item, typename ReadItem>
ReadState readLinkItems(QIODevice& device, quint32& blockSize, QList<Item>& items, ReadItem readItem)
{
    QByteArray body;
    const ReadState state = takeLinkBlock(device, blockSize, body);
    if (state != ReadState::Done)
        return state;
    QDataStream in(body);
    qint32 count = 0;
    in >> count;
    if (count < 0)
        return ReadState::Malformed;
    items.clear();
    // The count comes from the peer, so the stream's status also bounds the loop: a huge count
    // over a short body stops at the first item that cannot be read.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i)
        items.append(readItem(in));
    // Bytes left over mean the two sides disagree about the format. After Malformed the list may
    // be partly filled; use it only after Done.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return ReadState::Malformed;
    return ReadState::Done;
}
}  // namespace

QByteArray encodeRequest(const QList<LinkPair>& pairs)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out << static_cast<qint32>(pairs.size());
    for (const LinkPair& pair : pairs)
        out << pair.src << pair.dst;
    return linkBlockWithSize(body);
}

QByteArray encodeResults(const QList<LinkResult>& results)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out << static_cast<qint32>(results.size());
    for (const LinkResult& result : results)
        out << result.src << result.dst << result.err_msg << static_cast<qint32>(result.err_value);
    return linkBlockWithSize(body);
}

ReadState readRequest(QIODevice& device, quint32& blockSize, QList<LinkPair>& pairs)
{
    return readLinkItems(device, blockSize, pairs, [](QDataStream& in) {
        LinkPair pair;
        in >> pair.src >> pair.dst;
        return pair;
    });
}

ReadState readResults(QIODevice& device, quint32& blockSize, QList<LinkResult>& results)
{
    return readLinkItems(device, blockSize, results, [](QDataStream& in) {
        LinkResult result;
        qint32 value = 0;
        in >> result.src >> result.dst >> result.err_msg >> value;
        result.err_value = value;
        return result;
    });
}
}  // namespace FS::LinkProtocol
