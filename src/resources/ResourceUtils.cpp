/*
 * Finds out which kind of resource a single file is by asking the readers of the candidate rows in
 * turn; the first that accepts the file wins. The archive listing is shared between the readers,
 * so several of them can look at one archive without opening it again.
 */
#include "ResourceUtils.h"

#include <QDebug>
#include <algorithm>
#include <optional>

#include "archive/ArchiveReader.h"
#include "resources/Resource.h"
#include "resources/ResourceKinds.h"

namespace ResourceUtils {

const ResourceKind* identify(const QFileInfo& file, const QList<const ResourceKind*>& kinds)
{
    if (!file.exists() || !file.isFile()) {
        qDebug() << "Can't find" << file.absolutePath();
        return nullptr;
    }
    QList<const ResourceKind*> readers;
    for (const ResourceKind* kind : kinds) {
        if (kind->identify)
            readers.append(kind);
    }
    // Stable, so rows of equal rank keep the order of the list passed in.
    std::stable_sort(readers.begin(), readers.end(), [](const ResourceKind* left, const ResourceKind* right) {
        return left->identifyRank < right->identifyRank;
    });
    // Listed once, when the first reader asks; an archive that cannot be listed no pack reader reads.
    std::optional<QStringList> names;
    const bool archive = Resource(file).type() == ::ResourceType::ZIPFILE;
    // Null means the file is no archive; an empty list means an archive that could not be listed
    // or has no files. It captures locals by reference and hands out a pointer to one, so a reader
    // must not keep either after it returns.
    const ResourceKind::ArchiveEntries entries = [&]() -> const QStringList* {
        if (!archive)
            return nullptr;
        if (!names) {
            OvxZip::ArchiveReader reader(file.filePath());
            names = reader.collectFiles(false) ? reader.getFiles() : QStringList();
        }
        return &*names;
    };
    for (const ResourceKind* kind : readers) {
        if (kind->identify(file, entries)) {
            qDebug() << file.fileName() << "is of the kind" << kind->id;
            return kind;
        }
    }
    qDebug() << "Can't Identify" << file.fileName();
    return nullptr;
}

ModPlatform::ResourceType identify(const QFileInfo& file)
{
    const ResourceKind* kind = identify(file, ResourceKinds::builtIn());
    return kind ? kind->type : ModPlatform::ResourceType::Unknown;
}

}  // namespace ResourceUtils
