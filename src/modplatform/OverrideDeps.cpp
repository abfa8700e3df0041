/*
 * Gives the fixed table of library pairs for both built-in platforms; each row starts with the
 * Quilt project id, then the Fabric one.
 */
#include "OverrideDeps.h"

namespace ModPlatform {
QList<OverrideDep> getOverrideDeps()
{
    return {
        {"634179", "306612", "API", ResourceProvider::FLAME},
        {"720410", "308769", "KotlinLibraries", ResourceProvider::FLAME},
        {"qvIfYCYJ", "P7dR8mSH", "API", ResourceProvider::MODRINTH},
        {"lwVhp9o5", "Ha28R6CL", "KotlinLibraries", ResourceProvider::MODRINTH},
    };
}
}  // namespace ModPlatform
