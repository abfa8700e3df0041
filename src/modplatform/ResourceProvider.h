#pragma once

#include <QDataStream>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace ModPlatform {
// A platform by the number stored in files and streamed as one byte; the built-in ones are named.
enum class ResourceProvider : quint8 { MODRINTH = 0, FLAME = 1 };
}  // namespace ModPlatform

QDataStream& operator<<(QDataStream& out, ModPlatform::ResourceProvider provider);
QDataStream& operator>>(QDataStream& in, ModPlatform::ResourceProvider& provider);

Q_DECLARE_METATYPE(ModPlatform::ResourceProvider)
