#include "PlainAssetIndex.h"

#include <algorithm>

namespace PlainAssetIndex {
namespace {

// Larger whole numbers a general parse may keep as doubles; they are left to it.
constexpr qsizetype g_maxSizeDigits = 15;

class Scanner
{
public:
    explicit Scanner(QByteArrayView text) : m_at(text.data()), m_end(text.data() + text.size()) {}

    bool take(char expected)
    {
        skipSpace();
        if (m_at == m_end || *m_at != expected)
            return false;
        ++m_at;
        return true;
    }

    bool atEnd()
    {
        skipSpace();
        return m_at == m_end;
    }

    std::optional<QByteArrayView> string()
    {
        if (!take('"'))
            return std::nullopt;
        const char* start = m_at;
        for (; m_at != m_end; ++m_at) {
            const auto c = static_cast<unsigned char>(*m_at);
            if (c == '"') {
                const QByteArrayView text(start, m_at - start);
                ++m_at;
                return text;
            }
            if (c == '\\' || c < 0x20 || c >= 0x80)
                return std::nullopt;
        }
        return std::nullopt;
    }

    std::optional<bool> boolean()
    {
        skipSpace();
        for (const bool value : {true, false}) {
            const QByteArrayView word = value ? "true" : "false";
            if (QByteArrayView(m_at, m_end - m_at).startsWith(word)) {
                m_at += word.size();
                return value;
            }
        }
        return std::nullopt;
    }

    std::optional<qint64> wholeNumber()
    {
        skipSpace();
        const char* start = m_at;
        qint64 value = 0;
        for (; m_at != m_end && *m_at >= '0' && *m_at <= '9'; ++m_at)
            value = value * 10 + (*m_at - '0');
        const qsizetype digits = m_at - start;
        // JSON writes no leading zero; a fraction or exponent would follow here and is refused by the caller.
        if (digits == 0 || digits > g_maxSizeDigits || (digits > 1 && *start == '0'))
            return std::nullopt;
        return value;
    }

    // Reads `{ "key": value, ... }`, handing each key to `member`, which reads the value; false on anything else.
    template <typename Member>
    bool object(Member member)
    {
        if (!take('{'))
            return false;
        if (take('}'))
            return true;
        do {
            const std::optional<QByteArrayView> key = string();
            if (!key || !take(':') || !member(*key))
                return false;
        } while (take(','));
        return take('}');
    }

private:
    void skipSpace()
    {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r'))
            ++m_at;
    }

    const char* m_at;
    const char* m_end;
};

// Sets a value read once; a key given twice leaves the text to the general parse.
template <typename Value>
bool setOnce(std::optional<Value>& target, std::optional<Value> value)
{
    if (target || !value)
        return false;
    target = value;
    return true;
}

bool readEntry(Scanner& scanner, QByteArrayView name, QList<Entry>& entries)
{
    std::optional<QByteArrayView> hash;
    std::optional<qint64> size;
    const bool read = scanner.object([&](QByteArrayView field) {
        if (field == "hash")
            return setOnce(hash, scanner.string());
        if (field == "size")
            return setOnce(size, scanner.wholeNumber());
        return false;
    });
    if (!read)
        return false;
    entries.append({name, hash.value_or(QByteArrayView()), size.value_or(-1)});
    return true;
}

// A parsed object iterates its keys in order, each once.
bool putInNameOrder(QList<Entry>& entries)
{
    // Names are ASCII, so their bytes order them as their strings.
    const auto byName = [](const Entry& a, const Entry& b) { return a.name.compare(b.name) < 0; };
    if (!std::is_sorted(entries.cbegin(), entries.cend(), byName))
        std::sort(entries.begin(), entries.end(), byName);
    return std::adjacent_find(entries.cbegin(), entries.cend(),
                              [](const Entry& a, const Entry& b) { return a.name == b.name; }) == entries.cend();
}

}  // namespace

std::optional<Index> read(QByteArrayView text)
{
    Scanner scanner(text);
    Index index;
    bool objectsRead = false;
    const bool read = scanner.object([&](QByteArrayView key) {
        if (key == "objects") {
            if (objectsRead)
                return false;
            objectsRead = true;
            return scanner.object([&](QByteArrayView name) { return readEntry(scanner, name, index.entries); });
        }
        if (key == "virtual")
            return setOnce(index.isVirtual, scanner.boolean());
        if (key == "map_to_resources")
            return setOnce(index.mapToResources, scanner.boolean());
        return false;
    });
    if (!read || !scanner.atEnd() || !putInNameOrder(index.entries))
        return std::nullopt;
    return index;
}

}  // namespace PlainAssetIndex
