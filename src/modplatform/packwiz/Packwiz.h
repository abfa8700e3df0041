#pragma once

#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include "modplatform/ModIndex.h"
#include "modplatform/PlatformRegistry.h"

// The per-resource metadata files (".pw.toml", named after the project's slug) that record where an installed
// resource came from: packwiz's keys plus five of the launcher's own ("x-tavrolauncher-"). Every operation works on
// the index folder it is given; only the look-up by project id remembers what it read, per folder. The update section
// is the one of the record's platform, among those given.
namespace Packwiz::V1 {

struct Mod
{
    QString slug;
    QString name;
    QString filename;
    ModPlatform::Side side = ModPlatform::Side::Both;
    ModPlatform::ModLoaderTypes loaders;
    // Without duplicates, in ascending version order.
    QStringList mcVersions;
    ModPlatform::IndexedVersionType releaseType;

    // "url" or "metadata:curseforge".
    QString mode;
    // Empty in the CurseForge mode.
    QUrl url;
    QString hashFormat;
    QString hash;

    ModPlatform::ResourceProvider provider = ModPlatform::ResourceProvider::MODRINTH;
    // Text on Modrinth, integers on CurseForge.
    QVariant fileId;
    QVariant projectId;
    QString versionNumber;
    QList<ModPlatform::Dependency> dependencies;

    // An id read from a provider table counts as set even when it came out empty or 0.
    bool isValid() const { return !slug.isEmpty() && !projectId.isNull(); }
};

// The record of one version of a project; writes nothing.
Mod createModFormat(const QDir& index,
                    const ModPlatform::IndexedPack& project,
                    const ModPlatform::IndexedVersion& version,
                    const ModPlatform::PlatformRegistry& platforms);

// Writes the record's file atomically; an earlier file of the slug stays as it was unless the new one was written
// whole. False (logged) when the record was refused or the write failed.
bool updateModIndex(const QDir& index, const Mod& mod, const ModPlatform::PlatformRegistry& platforms);

// As updateModIndex for each record, in order, for a run of writes: the folder is listed once, and every file is
// on disk before any of them takes its name, with one sync for many files instead of one each. One result per record.
QList<bool> updateModIndexes(const QDir& index, const QList<Mod>& mods, const ModPlatform::PlatformRegistry& platforms);

// The record of a slug or of a file name ending with ".pw.toml" (letter case of the file on disk aside); a default
// record when there is none or it does not read.
Mod getIndexForMod(const QDir& index, QString slug, const ModPlatform::PlatformRegistry& platforms);

// The first record, in file name order, whose project id equals the given one under QVariant equality (a text never
// equals a number); a default record when none does. Only files changed since the last look-up in the folder are read,
// so the folder is to be asked with the same platforms each time.
Mod getIndexForMod(const QDir& index, const QVariant& projectId, const ModPlatform::PlatformRegistry& platforms);

// Removes the file of a slug or file name, found in any letter case; logged when there is none or it stays.
// False when it stays (a name that is not plain included); true when it went or there was none.
bool deleteModIndex(const QDir& index, const QString& slug);

// The file of a project's record as it is now, kept so that a change which does not go through can be undone.
struct KeptRecord
{
    // Empty when the project has no record.
    QString fileName;
    QByteArray bytes;
};
// The file of `current`, a record getIndexForMod found, with its bytes.
KeptRecord keepRecord(const QDir& index, const Mod& current);
// Puts the kept file back byte for byte and removes the record of `slug` when that is another file; true when the
// folder holds the project's record as it was kept.
bool restoreRecord(const QDir& index, const KeptRecord& kept, const QString& slug);

}  // namespace Packwiz::V1

Q_DECLARE_METATYPE(Packwiz::V1::Mod)
