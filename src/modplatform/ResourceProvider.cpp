/*
 * Writes a platform as its one-byte number and reads back any number, named in the enum or not.
 */
#include "ResourceProvider.h"

QDataStream& operator<<(QDataStream& out, ModPlatform::ResourceProvider provider)
{
    return out << quint8(provider);
}

QDataStream& operator>>(QDataStream& in, ModPlatform::ResourceProvider& provider)
{
    quint8 value = 0;
    in >> value;
    provider = ModPlatform::ResourceProvider(value);
    return in;
}
