#pragma once

#include <QByteArray>

// Tag-file fixtures laid out byte by byte, so tests check the codec against the format, not against itself.
namespace NbtBytes {
inline QByteArray u16(int value)
{
    QByteArray b;
    b.append(char((value >> 8) & 0xFF)).append(char(value & 0xFF));
    return b;
}

inline QByteArray i32(qint32 value)
{
    QByteArray b;
    for (int shift = 24; shift >= 0; shift -= 8)
        b.append(char((quint32(value) >> shift) & 0xFF));
    return b;
}

inline QByteArray i64(qint64 value)
{
    QByteArray b;
    for (int shift = 56; shift >= 0; shift -= 8)
        b.append(char((quint64(value) >> shift) & 0xFF));
    return b;
}

// A tag's type byte and name.
inline QByteArray named(char type, const QByteArray& name)
{
    return QByteArray(1, type) + u16(int(name.size())) + name;
}

inline QByteArray stringTag(const QByteArray& name, const QByteArray& value)
{
    return named(8, name) + u16(int(value.size())) + value;
}

inline QByteArray intTag(const QByteArray& name, qint32 value)
{
    return named(3, name) + i32(value);
}

inline QByteArray longTag(const QByteArray& name, qint64 value)
{
    return named(4, name) + i64(value);
}

// A compound member holding the given members.
inline QByteArray compoundTag(const QByteArray& name, const QByteArray& members)
{
    return named(10, name) + members + QByteArray(1, 0);
}

// A whole file: the root compound of that name.
inline QByteArray root(const QByteArray& members, const QByteArray& name = "")
{
    return compoundTag(name, members);
}
}  // namespace NbtBytes
