#pragma once

#include <QList>
#include <QString>

#include "versionfiles/Require.h"
#include "versionfiles/VersionFile.h"

namespace Meta {
// What a metadata file says of one version, in plain values: read on any thread, merged into the live entry
// on its own.
struct VersionRecord
{
    QString uid;
    QString version;
    QString type;
    // Seconds since 1970-01-01 00:00 UTC.
    qint64 time = 0;
    bool recommended = false;
    bool isVolatile = false;
    // Only entries of a version list may change an entry's recommendation.
    bool providesRecommendations = false;
    RequireSet requirements;
    RequireSet conflicts;
    QString sha256;
    // Only a version's own file carries one.
    VersionFile::Ptr data;
};

// A package's version list, newest first.
struct VersionListRecord
{
    QString uid;
    QString name;
    QList<VersionRecord> versions;
};

// One package of the metadata index.
struct PackageRecord
{
    QString uid;
    QString name;
    QString sha256;
};
}  // namespace Meta
