#pragma once

#include <QDataStream>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace ModPlatform {
// A platform by the number stored in files and streamed as one byte; the built-in ones are named.
enum class ResourceProvider : quint8 { MODRINTH = 0, FLAME = 1 };

// What each built-in platform calls itself and which digests it can look files up by.
namespace ProviderCapabilities {
// "modrinth" or "curseforge"; null for any other value.
const char* name(ResourceProvider provider);
// "Modrinth" or "CurseForge"; empty for any other value.
QString readableName(ResourceProvider provider);
// In order of preference: the first is the one a platform is asked about first.
QStringList hashType(ResourceProvider provider);
}  // namespace ProviderCapabilities

// The public page of a project, by its id (not its slug); empty for any other value.
QString getMetaURL(ResourceProvider provider, const QVariant& projectId);
}  // namespace ModPlatform

QDataStream& operator<<(QDataStream& out, ModPlatform::ResourceProvider provider);
QDataStream& operator>>(QDataStream& in, ModPlatform::ResourceProvider& provider);

Q_DECLARE_METATYPE(ModPlatform::ResourceProvider)
