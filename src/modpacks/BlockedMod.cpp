/*
 * Streams a blocked file's identity and match for debug output.
 */
#include "BlockedMod.h"

#include <QDebug>

QDebug operator<<(QDebug debug, const BlockedMod& mod)
{
    // Restores the caller's spacing, which nospace() changes.
    const QDebugStateSaver saver(debug);
    debug.nospace() << "{ name: " << mod.name << ", websiteUrl: " << mod.websiteUrl << ", hash: " << mod.hash
                    << ", matched: " << mod.matched << ", localPath: " << mod.localPath << "}";
    return debug;
}
