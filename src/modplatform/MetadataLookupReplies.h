#pragma once

#include <QJsonDocument>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "modplatform/ModIndex.h"

// The readers of the answers to a look-up by file hash: which versions the hashes belong to, then the projects
// of those versions. Malformed parts are logged and left out; nothing escapes as an exception.
namespace MetadataLookupReplies {

// The versions Modrinth answered for the asked hashes, by hash, each with the digest, address and preferred flag of
// the file whose SHA-512 was asked. A hash without an answer, or whose answer does not read, goes to `unknown`. An
// answer that is no object answers nothing and leaves `unknown` alone.
QMap<QString, ModPlatform::IndexedVersion> modrinthVersions(const QJsonDocument& document,
                                                            const QStringList& hashes,
                                                            QStringList* unknown);

// CurseForge's exact matches of the fingerprints in `pending`, by the fingerprint's decimal text. Reading stops
// at an empty match or a malformed answer; what was read before stays.
QMap<QString, ModPlatform::IndexedVersion> flameVersions(const QJsonDocument& document, const QSet<QString>& pending);

// The projects of a Modrinth answer: the one object when one project was asked, else the array's entries. An
// entry that does not read is left out.
QList<ModPlatform::IndexedPack> modrinthProjects(const QJsonDocument& document, bool single);

struct FlameProject
{
    // The decimal text of the entry's id.
    QString id;
    // Empty when the entry's project does not read.
    std::optional<ModPlatform::IndexedPack> pack;
};

// The projects of a CurseForge answer under "data": one object when one project was asked, else an array.
// Reading stops at an entry that is no object or has no integer id; the entries before it stay.
QList<FlameProject> flameProjects(const QJsonDocument& document, bool single);

}  // namespace MetadataLookupReplies
