#pragma once

#include <QFlags>
#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

namespace ModPlatform {
// Single-bit loader flags; the numbers are stored in files and variants and never change.
enum ModLoaderType : quint16 {
    NeoForge = 1 << 0,
    Forge = 1 << 1,
    Cauldron = 1 << 2,
    LiteLoader = 1 << 3,
    Fabric = 1 << 4,
    Quilt = 1 << 5,
    DataPack = 1 << 6,
    Babric = 1 << 7,
    BTA = 1 << 8,
    LegacyFabric = 1 << 9,
    Ornithe = 1 << 10,
    Rift = 1 << 11,
};
Q_DECLARE_FLAGS(ModLoaderTypes, ModLoaderType)

// The order in which loaders are listed: Quilt ahead of Fabric, and DataPack, which is no loader, left out.
extern const QList<ModLoaderType> loaderList;

// The wire and file name of exactly one flag; empty for no flag, several flags or an unknown bit.
QString getModLoaderAsString(ModLoaderType type);
// Exact, case-sensitive; "datapack" and every other text give 0.
ModLoaderType getModLoaderFromString(const QString& name);
// The flags of loaderList that are set, in loaderList order.
QList<ModLoaderType> modLoaderTypesToList(ModLoaderTypes flags);
}  // namespace ModPlatform

Q_DECLARE_OPERATORS_FOR_FLAGS(ModPlatform::ModLoaderTypes)
Q_DECLARE_METATYPE(std::optional<ModPlatform::ModLoaderTypes>)
