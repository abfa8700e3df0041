#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "modpacks/ftb/FTBPackManifest.h"

namespace FTB {

// A version manifest as read on the pool: what the install then only applies.
struct ManifestRead
{
    // Why the manifest cannot be installed; empty when it can.
    QString failure;
    Version version;
    // Per file of the version: where it goes, empty for a server-only file.
    QStringList destinations;
};

// Parses FTB's answer and checks every file the install would write into `gameFolder` before the first request.
// Confining a path looks at the disk, so each file's place is found here, once.
ManifestRead readManifest(const QByteArray& body, const QString& gameFolder);

// The first problem of a file the install would write at `destination` (empty when it has no safe place), or
// empty.
QString fileProblem(const VersionFile& file, const QString& destination);

}  // namespace FTB
