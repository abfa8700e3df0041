/*
 * Turns tag files into trees and back. Reading detects the compression from the first bytes,
 * inflates if needed and walks the bytes once with a cursor, building the members the filter keeps
 * and stepping over the others with the same checks. Two running totals, one for what was built
 * and one for what was skipped, enforce the memory budget and tell whether the whole file would
 * have fitted. Writing encodes the tree into one buffer and then compresses it. Format errors
 * travel as an internal exception that the public functions turn into an error text or an empty
 * optional.
 */
#include "NbtIO.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

#include "archive/GZip.h"

namespace Nbt {
namespace {

// Thrown by the reader and the writer alike. The read functions pass the reason on, while write()
// drops it.
struct TagFailure
{
    QString reason;
};

// The fewest bytes an item of that type takes in a list, so a count can be checked before anything is made.
qsizetype smallestItemSize(TagType type)
{
    switch (type) {
        case TagType::End:
            // Zero lets any non-negative count through the length check, so list() and skip()
            // refuse a non-empty list of End themselves.
            return 0;
        case TagType::Byte:
            return 1;
        case TagType::Short:
            return 2;
        case TagType::Int:
        case TagType::Float:
            return 4;
        case TagType::Long:
        case TagType::Double:
            return 8;
        case TagType::ByteArray:
        case TagType::IntArray:
        case TagType::LongArray:
            // An empty array is just its four-byte length.
            return 4;
        case TagType::String:
            return 2;
        case TagType::List:
            // An empty list is one byte of item type and four bytes of count.
            return 5;
        case TagType::Compound:
            // An empty compound is just its End byte.
            return 1;
    }
    return 0;
}

// What one more heap block of that many bytes costs, the allocator's own share included.
qint64 heapCost(qsizetype bytes)
{
    // Empty data needs no block and costs nothing; 5 bytes cost 37.
    return bytes == 0 ? 0 : qint64(bytes) + 32;
}

// A cursor over bytes it does not own: the data and the filter must outlive the reader. One reader
// serves one root() call, since the position and the totals are not reset.
class TagReader
{
public:
    TagReader(const QByteArray& data, const Filter& keep)
        : m_data(reinterpret_cast<const uchar*>(data.constData())), m_size(data.size()), m_keep(keep)
    {}

    // Reads the type byte, the name and the members up to the End that closes the root. Bytes
    // after that End are not looked at.
    Root root()
    {
        const quint8 type = byte();
        if (type != quint8(TagType::Compound))
            fail(QStringLiteral("The root tag is not a compound (type %1)").arg(type));
        Root result;
        result.name = string();
        result.compound = compound(1);
        return result;
    }

    qsizetype left() const { return m_size - m_at; }
    // Whether the members left out would have fitted in the budget beside those kept.
    bool wholeFits() const { return !m_overBudget && m_skipped <= MaxBuiltSize - m_built; }

private:
    [[noreturn]] static void fail(const QString& reason) { throw TagFailure{reason}; }

    // Charged before a tag, an item list or a text is made, so a refused file never makes what it asks for.
    void charge(qint64 bytes)
    {
        // Comparing with what remains of the budget, not with a sum, cannot overflow, as m_built
        // stays at or below the limit. The flag outlives the exception, so wholeFits() can still
        // report the refusal.
        m_overBudget = bytes > MaxBuiltSize - m_built;
        if (m_overBudget)
            fail(QStringLiteral("The tags would take more than %1 bytes of memory (at offset %2)")
                     .arg(MaxBuiltSize)
                     .arg(m_at));
        m_built += bytes;
    }

    // What a member left out would have been charged, counted apart: it makes nothing.
    void chargeSkipped(qint64 bytes) { m_skipped += bytes; }

    void need(qint64 bytes) const
    {
        // Each read passes through here before it touches the data, which keeps m_at from moving
        // past the end.
        if (bytes < 0 || bytes > left())
            fail(QStringLiteral("The data ends early (needs %1 bytes at offset %2, %3 left)")
                     .arg(bytes)
                     .arg(m_at)
                     .arg(left()));
    }

    template <typename T>
    T number()
    {
        need(sizeof(T));
        // Reads byte by byte in effect, so the value may start at any offset.
        T value = qFromBigEndian<T>(m_data + m_at);
        m_at += sizeof(T);
        return value;
    }
    quint8 byte() { return number<quint8>(); }

    QByteArray bytes(qint64 count)
    {
        // The length is checked first, then the budget, and only then is the copy made. The result
        // is a copy of its own, so the tree does not depend on the input staying alive.
        need(count);
        charge(heapCost(qsizetype(count)));
        QByteArray result(reinterpret_cast<const char*>(m_data + m_at), qsizetype(count));
        m_at += count;
        return result;
    }

    // The length is unsigned, so a string has at most 65535 bytes.
    QByteArray string() { return bytes(number<quint16>()); }

    // The string's bytes inside the data, without a copy.
    QByteArrayView stringView()
    {
        // The view stays valid as long as the input data does, which is enough for the filter's
        // path.
        const quint16 length = number<quint16>();
        need(length);
        const QByteArrayView view(reinterpret_cast<const char*>(m_data + m_at), length);
        m_at += length;
        return view;
    }

    void advance(qint64 bytes)
    {
        need(bytes);
        m_at += bytes;
    }

    // Reads a list or array length and refuses one that the rest of the data cannot hold, so the
    // reservations made from it stay in proportion to the input.
    qint32 count(qsizetype itemSize)
    {
        const qint32 n = number<qint32>();
        // The cursor has already passed the length, so the message steps back four bytes to where
        // it stands.
        if (n < 0)
            fail(QStringLiteral("Negative length %1 at offset %2").arg(n).arg(m_at - 4));
        // The product is taken in 64 bits. With 100 bytes left, 1000 ints need 4000 and fail here,
        // before any is read.
        if (qint64(n) * itemSize > left())
            fail(QStringLiteral("Length %1 at offset %2 is more than the %3 bytes left")
                     .arg(n)
                     .arg(m_at - 4)
                     .arg(left()));
        return n;
    }

    // Reads members until End. The root has depth 1 and each list or compound inside adds one; the
    // limit bounds the recursion, and so the stack.
    Compound compound(int depth)
    {
        if (depth > MaxDepth)
            fail(QStringLiteral("Tags are nested deeper than %1").arg(MaxDepth));
        Compound result;
        for (;;) {
            const quint8 type = byte();
            // End has no name, so it must be handled before the name is read.
            if (type == quint8(TagType::End))
                return result;
            const QByteArrayView name = stringView();
            // An empty filter keeps everything, and then the path need not be tracked.
            if (!m_keep) {
                result.entries.push_back(entry(name, type, depth));
                continue;
            }
            // The name stays on the path while the payload is read, so members of nested compounds
            // are asked about with their full path.
            m_path.push_back(name);
            if (m_keep(m_path)) {
                result.entries.push_back(entry(name, type, depth));
            } else {
                // The same amount entry() would charge. The two must stay equal, or wholeFits()
                // would judge a filtered read differently from a full one.
                chargeSkipped(2 * qint64(sizeof(Entry)) + heapCost(name.size()));
                skip(type, depth);
            }
            m_path.pop_back();
        }
    }

    Entry entry(QByteArrayView name, quint8 type, int depth)
    {
        // Twice the entry: the vector that holds it may have room for as many again.
        charge(2 * qint64(sizeof(Entry)) + heapCost(name.size()));
        // The name is copied out of the input here, as the view would not outlive it.
        return Entry{name.toByteArray(), payload(type, depth)};
    }

    void skipBytes(qint64 bytes)
    {
        // Advancing comes first, so a length beyond the data fails before it is counted.
        advance(bytes);
        chargeSkipped(heapCost(qsizetype(bytes)));
    }

    // Checks a payload as payload() does and steps over it without making anything.
    void skip(quint8 type, int depth)
    {
        // TagType has a fixed underlying type, so casting an unknown byte is well defined; it
        // matches no case and reaches the failure at the end.
        switch (TagType(type)) {
            case TagType::Byte:
            case TagType::Short:
            case TagType::Int:
            case TagType::Long:
            case TagType::Float:
            case TagType::Double:
                // For these types the smallest size is the exact size. Their values lie inside the
                // Tag itself, so nothing more is charged.
                advance(smallestItemSize(TagType(type)));
                return;
            case TagType::ByteArray:
                skipBytes(count(1));
                return;
            case TagType::String:
                chargeSkipped(heapCost(stringView().size()));
                return;
            case TagType::IntArray:
                // Widened before multiplying, since the byte count of a long array could exceed 32
                // bits.
                skipBytes(qint64(count(4)) * 4);
                return;
            case TagType::LongArray:
                skipBytes(qint64(count(8)) * 8);
                return;
            case TagType::List: {
                // list() and compound() make this check on entry with the depth already raised, so
                // a kept tag and a skipped one fail at the same level.
                if (depth + 1 > MaxDepth)
                    fail(QStringLiteral("Tags are nested deeper than %1").arg(MaxDepth));
                const quint8 itemType = byte();
                if (itemType > quint8(TagType::LongArray))
                    fail(QStringLiteral("Unknown list item type %1 at offset %2").arg(itemType).arg(m_at - 1));
                const qint32 n = count(smallestItemSize(TagType(itemType)));
                if (itemType == quint8(TagType::End) && n > 0)
                    fail(QStringLiteral("A list of %1 items has no item type").arg(n));
                // Matches the charge in list(); the items then add their own heap data through
                // skip().
                chargeSkipped(qint64(n) * qint64(sizeof(Tag)));
                for (qint32 i = 0; i < n; ++i)
                    skip(itemType, depth + 1);
                return;
            }
            case TagType::Compound:
                if (depth + 1 > MaxDepth)
                    fail(QStringLiteral("Tags are nested deeper than %1").arg(MaxDepth));
                // The filter is not asked about members in here: refusing a compound drops all
                // that is below it.
                for (;;) {
                    const quint8 memberType = byte();
                    if (memberType == quint8(TagType::End))
                        return;
                    chargeSkipped(2 * qint64(sizeof(Entry)) + heapCost(stringView().size()));
                    skip(memberType, depth + 1);
                }
            case TagType::End:
                break;
        }
        fail(QStringLiteral("Unknown tag type %1 at offset %2").arg(type).arg(m_at));
    }

    // Reads the value of a tag whose type is already known, from the member's header or from the
    // list's. Containers go one level deeper, and fixed-size values charge nothing because the
    // entry or list that holds them has paid.
    Tag payload(quint8 type, int depth)
    {
        switch (TagType(type)) {
            case TagType::Byte:
                return Tag(number<qint8>());
            case TagType::Short:
                return Tag(number<qint16>());
            case TagType::Int:
                return Tag(number<qint32>());
            case TagType::Long:
                return Tag(number<qint64>());
            case TagType::Float:
                // Read as raw bits, so a NaN keeps its exact pattern when written back.
                return Tag(Float{number<quint32>()});
            case TagType::Double:
                return Tag(Double{number<quint64>()});
            case TagType::ByteArray:
                return Tag(ByteArray{bytes(count(1))});
            case TagType::String:
                return Tag(String{string()});
            case TagType::List:
                return list(depth + 1);
            case TagType::Compound:
                return Tag(compound(depth + 1));
            case TagType::IntArray:
                return Tag(numbers<qint32>());
            case TagType::LongArray:
                return Tag(numbers<qint64>());
            case TagType::End:
                break;
        }
        fail(QStringLiteral("Unknown tag type %1 at offset %2").arg(type).arg(m_at));
    }

    template <typename T>
    QList<T> numbers()
    {
        const qint32 n = count(sizeof(T));
        // The block is paid for before it is reserved, and reserving the exact count keeps the
        // list from growing beyond what was charged.
        charge(heapCost(qsizetype(n) * qsizetype(sizeof(T))));
        QList<T> result;
        result.reserve(n);
        for (qint32 i = 0; i < n; ++i)
            result.append(number<T>());
        return result;
    }

    // Reads a list whose items carry neither a type nor a name of their own. A list in the root
    // has depth 2, and a compound in that list has depth 3.
    Tag list(int depth)
    {
        if (depth > MaxDepth)
            fail(QStringLiteral("Tags are nested deeper than %1").arg(MaxDepth));
        const quint8 type = byte();
        // Checked here because an empty list would otherwise carry an unknown type into the tree.
        if (type > quint8(TagType::LongArray))
            fail(QStringLiteral("Unknown list item type %1 at offset %2").arg(type).arg(m_at - 1));
        List result;
        result.elementType = TagType(type);
        const qint32 n = count(smallestItemSize(result.elementType));
        if (result.elementType == TagType::End && n > 0)
            fail(QStringLiteral("A list of %1 items has no item type").arg(n));
        // One Tag per item, without the doubling entries get, since the exact number is reserved.
        charge(qint64(n) * qint64(sizeof(Tag)));
        result.items.reserve(n);
        for (qint32 i = 0; i < n; ++i)
            result.items.push_back(payload(type, depth));
        return Tag(std::move(result));
    }

    const uchar* m_data;
    qsizetype m_size;
    qsizetype m_at = 0;
    const Filter& m_keep;
    // Names from below the root to the current member, as views into the input. It is filled only
    // when there is a filter.
    QList<QByteArrayView> m_path;
    // Estimated bytes charged for what was made; stays within MaxBuiltSize.
    qint64 m_built = 0;
    // The estimate for members left out. It has no limit of its own and only serves wholeFits().
    qint64 m_skipped = 0;
    bool m_overBudget = false;
};

// Encodes a tree by appending to `out`. After a failure `out` holds a partial encoding, which
// write() discards.
class TagWriter
{
public:
    QByteArray out;

    void root(const QByteArray& name, const Compound& compound)
    {
        out.append(char(TagType::Compound));
        string(name);
        this->compound(compound);
    }

private:
    [[noreturn]] static void fail(const QString& reason) { throw TagFailure{reason}; }

    template <typename T>
    void number(T value)
    {
        // The buffer may move when it grows, so the place to write is kept as an offset and the
        // pointer is taken after the resize.
        const qsizetype at = out.size();
        out.resize(at + qsizetype(sizeof(T)));
        qToBigEndian<T>(value, out.data() + at);
    }

    void string(const QByteArray& bytes)
    {
        // The limit counts encoded bytes, not characters, because the length field has 16 bits.
        if (bytes.size() > 0xFFFF)
            fail(QStringLiteral("A string of %1 bytes is too long").arg(bytes.size()));
        number<quint16>(quint16(bytes.size()));
        out.append(bytes);
    }

    void count(qsizetype n)
    {
        if (n > std::numeric_limits<qint32>::max())
            fail(QStringLiteral("%1 items are too many").arg(n));
        number<qint32>(qint32(n));
    }

    void compound(const Compound& compound)
    {
        // Entries go out in their stored order, repeated names included, so an unchanged tree
        // keeps its layout.
        for (const Entry& entry : compound.entries) {
            out.append(char(entry.value.type()));
            string(entry.name);
            payload(entry.value);
        }
        out.append(char(TagType::End));
    }

    void payload(const Tag& tag)
    {
        // The visitor picks the encoding by the type held. The last branch takes the four integer
        // types, which are written as they are.
        std::visit(
            [this](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, Float>) {
                    number<quint32>(value.bits);
                } else if constexpr (std::is_same_v<T, Double>) {
                    number<quint64>(value.bits);
                } else if constexpr (std::is_same_v<T, ByteArray>) {
                    count(value.bytes.size());
                    out.append(value.bytes);
                } else if constexpr (std::is_same_v<T, String>) {
                    string(value.bytes);
                } else if constexpr (std::is_same_v<T, List>) {
                    list(value);
                } else if constexpr (std::is_same_v<T, Compound>) {
                    compound(value);
                } else if constexpr (std::is_same_v<T, IntArray> || std::is_same_v<T, LongArray>) {
                    count(value.size());
                    for (const auto item : value)
                        number(item);
                } else {
                    number<T>(value);
                }
            },
            tag.value());
    }

    void list(const List& list)
    {
        // The items decide the type when there are any; an empty list keeps its stored type, so it
        // is written back as it was read.
        const TagType type = list.items.empty() ? list.elementType : list.items.front().type();
        for (const Tag& item : list.items) {
            // Items are written without a type, so a single odd one would make the rest of the
            // data unreadable.
            if (item.type() != type)
                fail(QStringLiteral("A list holds items of mixed types"));
        }
        out.append(char(type));
        count(qsizetype(list.items.size()));
        for (const Tag& item : list.items)
            payload(item);
    }
};

// Plain data with a compound root starts with 0x0A. That is not 0x1F, and its low four bits are 10
// rather than 8, so it is not taken for either compressed form.
Compression detectCompression(const QByteArray& data)
{
    if (data.size() >= 2 && uchar(data[0]) == 0x1F && uchar(data[1]) == 0x8B)
        return Compression::Gzip;
    // A zlib header: deflate with a window of at most 32 KiB, and a check value that makes it a multiple of 31.
    if (data.size() >= 2 && (uchar(data[0]) & 0x0F) == 8 && (uchar(data[0]) >> 4) <= 7 &&
        ((uchar(data[0]) << 8) | uchar(data[1])) % 31 == 0)
        return Compression::Zlib;
    return Compression::None;
}

bool inflateZlib(const QByteArray& compressed, QByteArray& output)
{
    // zlib counts its input in a uInt, so a larger size would be cut short.
    if (compressed.size() > qsizetype(std::numeric_limits<uInt>::max()))
        return false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    output.clear();
    constexpr qsizetype chunk = 64 * 1024;
    int ret = Z_OK;
    while (ret != Z_STREAM_END) {
        // The limit is full and the stream has not ended, so the result would be too large or
        // incomplete.
        if (output.size() >= MaxInflatedSize) {
            inflateEnd(&stream);
            return false;
        }
        const qsizetype at = output.size();
        // The last chunk is cut down so that the output cannot pass the limit.
        const qsizetype room = std::min<qsizetype>(chunk, MaxInflatedSize - at);
        output.resize(at + room);
        stream.next_out = reinterpret_cast<Bytef*>(output.data() + at);
        stream.avail_out = uInt(room);
        ret = inflate(&stream, Z_NO_FLUSH);
        // Drops the part of the chunk zlib left unused: with 65536 offered and 60000 still free,
        // 5536 bytes are kept.
        output.resize(at + room - qsizetype(stream.avail_out));
        // Z_BUF_ERROR, which means no progress was possible, ends here too, so the loop cannot
        // spin.
        if (ret != Z_OK && ret != Z_STREAM_END) {
            inflateEnd(&stream);
            return false;
        }
        // Free output room shows zlib had nothing more to give. With a full chunk it may still
        // hold output, so the loop goes round again.
        if (ret == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            // The input ended before the stream did.
            inflateEnd(&stream);
            return false;
        }
    }
    inflateEnd(&stream);
    return true;
}

bool deflateZlib(const QByteArray& input, QByteArray& output)
{
    // compressBound gives the largest size the result can have. compress() then stores the real
    // size in the same variable, and the buffer is cut to it.
    uLongf size = compressBound(uLong(input.size()));
    output.resize(qsizetype(size));
    if (compress(reinterpret_cast<Bytef*>(output.data()), &size, reinterpret_cast<const Bytef*>(input.constData()),
                 uLong(input.size())) != Z_OK)
        return false;
    output.resize(qsizetype(size));
    return true;
}

QString outOfMemory()
{
    return QStringLiteral("There is not enough memory to read the tags");
}

}  // namespace

ReadResult readUncompressed(const QByteArray& data, const Filter& keep)
{
    ReadResult result;
    // Declared outside the try block because its totals are read after a failure as well.
    TagReader reader(data, keep);
    try {
        // If root() throws, nothing is assigned and result.root stays empty beside the error.
        result.root = reader.root();
    } catch (const TagFailure& failure) {
        result.error = failure.reason;
    } catch (const std::bad_alloc&) {
        result.error = outOfMemory();
    }
    result.wholeFits = reader.wholeFits();
    return result;
}

// Inflates if needed and hands over to readUncompressed(), which handles its own failures; the
// catch here covers allocations made while inflating.
ReadResult read(const QByteArray& data, const Filter& keep)
{
    const Compression compression = detectCompression(data);
    ReadResult result;
    try {
        QByteArray inflated;
        bool ok = true;
        switch (compression) {
            case Compression::None:
                break;
            case Compression::Gzip:
                ok = GZip::unzip(data, inflated, MaxInflatedSize);
                break;
            case Compression::Zlib:
                ok = inflateZlib(data, inflated);
                break;
        }
        if (!ok) {
            result.error =
                QStringLiteral("The data could not be inflated (broken, or larger than %1 bytes)").arg(MaxInflatedSize);
        } else {
            // The tree holds copies of its bytes, so `inflated` may go away afterwards.
            result = readUncompressed(compression == Compression::None ? data : inflated, keep);
        }
    } catch (const std::bad_alloc&) {
        result = ReadResult{};
        result.error = outOfMemory();
    }
    // Set last, because the assignments above replace the whole result; it is reported for failed
    // reads too.
    result.compression = compression;
    return result;
}

std::optional<QByteArray> write(const Root& root, Compression compression)
{
    return write(root.name, root.compound, compression);
}

// Encodes the whole tree before compressing it, so both forms are in memory at once.
std::optional<QByteArray> write(const QByteArray& name, const Compound& compound, Compression compression)
{
    try {
        TagWriter writer;
        writer.root(name, compound);
        QByteArray packed;
        switch (compression) {
            case Compression::None:
                // `out` is a member of a local object, so without the move it would be copied into
                // the result.
                return std::move(writer.out);
            case Compression::Gzip:
                if (!GZip::zip(writer.out, packed))
                    return std::nullopt;
                return packed;
            case Compression::Zlib:
                if (!deflateZlib(writer.out, packed))
                    return std::nullopt;
                return packed;
        }
    } catch (const TagFailure&) {
    } catch (const std::bad_alloc&) {
    }
    // Reached after a swallowed exception: the caller learns that writing failed, but not why.
    return std::nullopt;
}

}  // namespace Nbt
