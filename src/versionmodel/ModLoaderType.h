#pragma once

#include <QFlags>
#include <QtGlobal>

namespace ModPlatform {
enum ModLoaderType : quint16 {
    NeoForge = 1 << 0,
    Forge = 1 << 1,
    Cauldron = 1 << 2,
    LiteLoader = 1 << 3,
    Fabric = 1 << 4,
    Quilt = 1 << 5,
};
Q_DECLARE_FLAGS(ModLoaderTypes, ModLoaderType)
}  // namespace ModPlatform

Q_DECLARE_OPERATORS_FOR_FLAGS(ModPlatform::ModLoaderTypes)
