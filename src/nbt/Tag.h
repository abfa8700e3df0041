#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

// The game's tag format: typed values, lists of one type and compounds of named values, in memory.
// Strings and names keep their bytes as read (Java's modified UTF-8), so a tree written back unchanged gives
// the same bytes; floating-point values keep their bits for the same reason.
namespace Nbt {

enum class TagType : quint8 {
    End = 0,
    Byte = 1,
    Short = 2,
    Int = 3,
    Long = 4,
    Float = 5,
    Double = 6,
    ByteArray = 7,
    String = 8,
    List = 9,
    Compound = 10,
    IntArray = 11,
    LongArray = 12,
};

class Tag;
struct Entry;

struct Float
{
    quint32 bits = 0;
};
struct Double
{
    quint64 bits = 0;
};
struct ByteArray
{
    QByteArray bytes;
};
struct String
{
    // Modified UTF-8, as stored.
    QByteArray bytes;
};
struct List
{
    // End only for an empty list.
    TagType elementType = TagType::End;
    std::vector<Tag> items;
};
struct Compound
{
    std::vector<Entry> entries;

    // The first value of that name, or null.
    const Tag* find(const QString& name) const;
    Tag* find(const QString& name);
    // Replaces the value of that name where it stands, or appends it.
    void set(const QString& name, Tag value);
    // Removes every value of that name.
    void remove(const QString& name);
};
using IntArray = QList<qint32>;
using LongArray = QList<qint64>;

class Tag
{
public:
    using Value = std::
        variant<qint8, qint16, qint32, qint64, Float, Double, ByteArray, String, List, Compound, IntArray, LongArray>;

    // An empty compound.
    Tag();
    template <typename T>
    requires(!std::is_same_v<std::decay_t<T>, Tag>) Tag(T value) : m_value(std::move(value)) {}

    static Tag string(const QString& text);

    TagType type() const { return static_cast<TagType>(m_value.index() + 1); }
    const Value& value() const { return m_value; }

    template <typename T>
    const T* as() const
    {
        return std::get_if<T>(&m_value);
    }
    template <typename T>
    T* as()
    {
        return std::get_if<T>(&m_value);
    }
    const Compound* compound() const { return as<Compound>(); }
    Compound* compound() { return as<Compound>(); }
    // The text of a String tag, decoded; nothing for any other type.
    std::optional<QString> text() const;

private:
    Value m_value;
};

struct Entry
{
    // Modified UTF-8, as stored.
    QByteArray name;
    Tag value;
};

inline Tag::Tag() : m_value(Compound{}) {}

// A whole file: one named compound.
struct Root
{
    QByteArray name;
    Compound compound;
};

}  // namespace Nbt
