/*
 * Packs and unpacks gzip data with zlib, as whole arrays in memory or, for reading, from a file
 * block by block. unzip() and zip() share one pattern: GzipSource feeds the input, the output
 * array grows when full, and the loop runs until zlib answers something other than Z_OK.
 * readGzFileByBlocks() goes through inf(), which works in fixed buffers and hands each decoded
 * block to the caller, and zerr() turns the closing code into text, empty for success.
 */
#include "GZip.h"

#include <QCoreApplication>

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace GZip {
namespace {

// A 15-bit window plus 16: gzip header and trailer only.
constexpr int g_gzipWindowBits = 31;
constexpr int g_gzipMemLevel = 8;
constexpr qint64 g_gzipBlockSize = 16384;
// zlib counts each call's buffers in 32 bits; larger data is fed in slices.
constexpr qint64 g_zlibSliceLimit = std::numeric_limits<uInt>::max();

// Input not yet handed to a stream. With `left` at 0 the last slice has been handed over, though
// zlib may still be reading it.
struct GzipSource
{
    const char* next;
    qint64 left;

    void refill(z_stream& stream)
    {
        // A slice is replaced only once it is used up, or its rest would be lost. 5 GiB go in as
        // 4294967295 bytes and then 1073741825.
        if (stream.avail_in != 0 || left == 0)
            return;
        const qint64 slice = std::min(left, g_zlibSliceLimit);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(next));
        stream.avail_in = static_cast<uInt>(slice);
        next += slice;
        left -= slice;
    }
};

// Gives Z_OK both at the stream's end and when handleBlock answers false, so stopping early is no
// error.
int inf(QFile* source, const std::function<bool(const QByteArray&)>& handleBlock)
{
    z_stream stream{};
    int ret = inflateInit2(&stream, g_gzipWindowBits);
    if (ret != Z_OK)
        return ret;
    char in[g_gzipBlockSize];
    char out[g_gzipBlockSize];
    do {
        const qint64 read = source->read(in, g_gzipBlockSize);
        if (read < 0) {
            inflateEnd(&stream);
            return Z_ERRNO;
        }
        if (read == 0) {
            // The file ended before the stream did.
            inflateEnd(&stream);
            return Z_DATA_ERROR;
        }
        stream.avail_in = static_cast<uInt>(read);
        stream.next_in = reinterpret_cast<Bytef*>(in);
        // One input block can unpack to many output blocks, so this repeats until zlib leaves room
        // in `out`. Output that ends exactly at the buffer's end takes one more round with nothing
        // produced: 32768 bytes from one input block come as two full blocks and an empty one,
        // which handleBlock must accept.
        do {
            stream.avail_out = g_gzipBlockSize;
            stream.next_out = reinterpret_cast<Bytef*>(out);
            ret = inflate(&stream, Z_NO_FLUSH);
            switch (ret) {
                case Z_NEED_DICT:
                    // No dictionary is ever supplied, and zerr() has no text for Z_NEED_DICT, so
                    // passed on as it is it would read as success.
                    ret = Z_DATA_ERROR;
                    [[fallthrough]];
                case Z_DATA_ERROR:
                case Z_MEM_ERROR:
                case Z_STREAM_ERROR:
                    inflateEnd(&stream);
                    return ret;
                default:
                    break;
            }
            const qint64 produced = g_gzipBlockSize - stream.avail_out;
            // The array is a copy, so the handler may keep it although `out` is used again.
            if (!handleBlock(QByteArray(out, produced))) {
                inflateEnd(&stream);
                return Z_OK;
            }
        } while (stream.avail_out == 0);
    } while (ret != Z_STREAM_END);
    inflateEnd(&stream);
    return Z_OK;
}

// An empty text means success to the caller of readGzFileByBlocks(), so a further error code given
// by inf() needs its own case here.
QString zerr(int code)
{
    switch (code) {
        case Z_ERRNO:
            return QCoreApplication::translate("QObject", "error handling file");
        case Z_STREAM_ERROR:
            return QCoreApplication::translate("QObject", "invalid compression level");
        case Z_DATA_ERROR:
            return QCoreApplication::translate("QObject", "invalid or incomplete deflate data");
        case Z_MEM_ERROR:
            return QCoreApplication::translate("QObject", "out of memory");
        case Z_VERSION_ERROR:
            return QCoreApplication::translate("QObject", "zlib version mismatch!");
        default:
            return {};
    }
}

}  // namespace

bool unzip(const QByteArray& compressed, QByteArray& output, qint64 maxOutputSize)
{
    if (compressed.isEmpty()) {
        output = compressed;
        return true;
    }
    output.clear();
    qint64 capacity = std::min<qint64>(compressed.size(), maxOutputSize);
    output.resize(capacity);

    // A failure leaves nothing behind: a partial result could be taken for the whole.
    const auto fail = [&output] {
        output = QByteArray();
        return false;
    };
    z_stream stream{};
    if (inflateInit2(&stream, g_gzipWindowBits) != Z_OK)
        return fail();
    GzipSource source{compressed.constData(), compressed.size()};
    qint64 produced = 0;
    int ret = Z_OK;
    while (ret == Z_OK) {
        source.refill(stream);
        // The buffer doubles up to the limit: 100 compressed bytes with a limit of 350 give 100,
        // 200, then 350. If that is full and the stream has not ended, the loop is left with Z_OK,
        // which counts as a failure below.
        if (produced >= capacity) {
            if (capacity >= maxOutputSize)
                break;
            capacity = std::min(std::max<qint64>(capacity * 2, 1), maxOutputSize);
            output.resize(capacity);
        }
        const qint64 room = std::min(capacity - produced, g_zlibSliceLimit);
        // Worked out anew each round, as a resize may have moved the array.
        stream.next_out = reinterpret_cast<Bytef*>(output.data() + produced);
        stream.avail_out = static_cast<uInt>(room);
        ret = inflate(&stream, Z_SYNC_FLUSH);
        produced += room - stream.avail_out;
    }
    // Catches damaged data, output over the limit, and input cut short, where inflate() has
    // nothing more to read and answers Z_BUF_ERROR.
    if (ret != Z_STREAM_END) {
        inflateEnd(&stream);
        return fail();
    }
    if (inflateEnd(&stream) != Z_OK)
        return fail();
    output.resize(produced);
    return true;
}

bool zip(const QByteArray& uncompressed, QByteArray& output)
{
    // Empty stays empty instead of becoming a header and trailer around nothing; unzip() treats it
    // the same way, so a round trip still matches.
    if (uncompressed.isEmpty()) {
        output = uncompressed;
        return true;
    }
    output.clear();
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, g_gzipWindowBits, g_gzipMemLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    GzipSource source{uncompressed.constData(), uncompressed.size()};
    output.resize(uncompressed.size());
    qint64 produced = 0;
    int ret = Z_OK;
    while (ret == Z_OK) {
        source.refill(stream);
        // Small data grows, as header and trailer alone take 18 bytes: one byte of input takes the
        // buffer from 1 by doubling to 32. Doubling cannot stick at 0, since empty input has
        // returned above.
        if (produced >= output.size())
            output.resize(output.size() * 2);
        const qint64 room = std::min<qint64>(output.size() - produced, g_zlibSliceLimit);
        stream.next_out = reinterpret_cast<Bytef*>(output.data() + produced);
        stream.avail_out = static_cast<uInt>(room);
        // Once the last slice is handed over `left` stays 0, so Z_FINISH is repeated on each later
        // call, as zlib requires. deflate() answers Z_OK while it needs more room and Z_STREAM_END
        // when the trailer is out.
        ret = deflate(&stream, source.left == 0 ? Z_FINISH : Z_NO_FLUSH);
        produced += room - stream.avail_out;
    }
    output.resize(produced);
    // deflateEnd() stands first so that the stream is freed even when `ret` tells of a failure.
    return deflateEnd(&stream) == Z_OK && ret == Z_STREAM_END;
}

QString readGzFileByBlocks(QFile* source, const std::function<bool(const QByteArray&)>& handleBlock)
{
    return zerr(inf(source, handleBlock));
}

}  // namespace GZip
