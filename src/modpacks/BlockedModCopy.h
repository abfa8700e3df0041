#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "modpacks/BlockedMod.h"

class PoolReporter;

namespace BlockedModCopy {

struct Copied
{
    // The names of the files now in the instance.
    QSet<QString> supplied;
    // Where they were written.
    QStringList written;
    // The player's downloads to remove once the instance is committed: those the player chose to move.
    QStringList toRemove;
};

// Copies each file the player supplied for `mods` to its folder below `gameFolder`. A file lands only where its
// path, with every link on the way resolved, stays inside the game folder, its name is one plain name and its
// folder one of the resource folders; a file that is not supplied, lands nowhere, is a link or no regular file,
// or fails to copy is named in a warning and left out. Each copy is a whole file written, so callers run it on the
// pool.
Copied copySupplied(const QList<BlockedMod>& mods, const QString& gameFolder, PoolReporter& reporter);

// The warning for a blocked file the player did not supply.
QString notSuppliedWarning(const QString& fileName);
// The warning for a blocked file whose supplied path is a link or not a regular file, which is never copied.
QString notRegularWarning(const QString& fileName, const QString& path);

// Whether `digest` is a whole hex digest of `algorithm` ("sha1" or "md5"), the only kind the blocked files
// dialog can match a local file by.
bool isUsableDigest(const QString& algorithm, const QString& digest);

// The warning for a blocked file whose record from `platform` carries no usable digest of `algorithm`, so no
// local file can be matched to it.
QString noDigestWarning(const QString& platform, const QString& fileName, const QString& algorithm);

}  // namespace BlockedModCopy
