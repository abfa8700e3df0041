#pragma once

#include <QList>

#include "resources/ResourceKind.h"

// The kinds of resource folder a game instance has, one row each.
namespace ResourceKinds {
const ResourceKind& mods();
const ResourceKind& coreMods();
const ResourceKind& nilMods();
const ResourceKind& resourcePacks();
const ResourceKind& dataPacks();
const ResourceKind& texturePacks();
const ResourceKind& shaderPacks();
const ResourceKind& worlds();

// Every row, in the order of the instance's page list.
QList<const ResourceKind*> builtIn();
}  // namespace ResourceKinds
