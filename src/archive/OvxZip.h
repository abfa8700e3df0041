#pragma once

#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>

#include "archive/ArchiveReader.h"
#include "archive/ArchiveWriter.h"

// Archive operations: the patched game jar, merging and collecting files, and extraction onto disk.
namespace OvxZip {

// Same values as the resource folders' ResourceType.
enum class JarModKind { Unknown = 0, ZipFile = 1, SingleFile = 2, Folder = 3, LiteMod = 4 };

// What the patched jar reads of one jar mod.
struct JarModSource
{
    bool enabled = false;
    JarModKind kind = JarModKind::Unknown;
    QFileInfo file;
};

bool createModdedJar(const QString& sourceJar, const QString& targetJar, const QList<JarModSource>& mods);

// Takes the resource folder's mods directly (anything with enabled(), type() and fileinfo()).
template <typename ModT>
bool createModdedJar(const QString& sourceJar, const QString& targetJar, const QList<ModT*>& mods)
{
    QList<JarModSource> sources;
    sources.reserve(mods.size());
    for (const ModT* mod : mods)
        sources.append({mod->enabled(), static_cast<JarModKind>(mod->type()), mod->fileinfo()});
    return createModdedJar(sourceJar, targetJar, sources);
}

bool mergeZipFiles(ArchiveWriter& writer,
                   const QFileInfo& source,
                   QSet<QString>& addedFiles,
                   const std::function<bool(const QString&)>& filter = {});
bool compressDirFiles(ArchiveWriter& writer, const QString& baseFolder, const QList<QFileInfo>& files);
// Links whose real target lies outside `rootDir` are left out, and named in `leavingLinks` by their paths
// relative to it.
bool collectFileListRecursively(const QString& rootDir,
                                const QString& subDir,
                                QList<QFileInfo>* files,
                                const std::function<bool(const QFileInfo&)>& excludeFilter = {},
                                QStringList* leavingLinks = nullptr);

// A stop request fails the extraction at the next entry or block, and what it wrote is removed. A link entry,
// symbolic or hard, fails it too.
std::optional<QStringList> extractSubDir(ArchiveReader* reader,
                                         const QString& subdir,
                                         const QString& target,
                                         const std::stop_token& stop = {});
std::optional<QStringList> extractDir(const QString& archivePath, const QString& target);
// `unpacking` runs before entries are written, as ExtractionHooks::unpacking does.
std::optional<QStringList> extractDir(const QString& archivePath,
                                      const QString& subdir,
                                      const QString& target,
                                      const std::stop_token& stop = {},
                                      const std::function<void(const QString& relativeName)>& unpacking = {});
// As extractDir(), for an archive laid over what earlier archives extracted into `target`: its entries replace
// theirs, a file replacing a folder of its name and a folder a file.
std::optional<QStringList> extractDirOver(const QString& archivePath, const QString& target);
// Extracts one regular-file entry to `destination`.
bool extractFile(const QString& archivePath, const QString& entryName, const QString& destination);

// True for a zip made of nothing but its end record, which is treated as empty without opening it.
bool isEmptyZipFile(const QString& archivePath);

// Where an entry below `prefix` lands inside `target` (a canonical, existing folder), or nothing when the
// entry is not below the prefix. Parent folders are created only for places already checked to be inside.
struct ExtractionPlace
{
    QString relativeName;                // the rest of the name after the prefix, for messages
    std::optional<QString> destination;  // nothing: the entry would leave the target
    QString belowTarget;                 // the destination relative to the target, '/'-separated
    QString refusal;                     // why there is no destination
    bool leavesTarget = false;           // the refusal is about leaving the target, not a malformed name
};
std::optional<ExtractionPlace> placeEntry(const QString& entryName,
                                          const QString& prefix,
                                          const QString& target,
                                          bool isFolder);

// What an extraction walk tells its caller, and asks it.
struct ExtractionHooks
{
    std::function<bool()> cancelled;  // asked before each entry
    std::function<void()> entryRead;  // every entry, also those not extracted
    // Before an entry is written; while several threads write, only before those further into the archive than
    // any before them.
    std::function<void(const QString& relativeName)> unpacking;
    bool replaceInvalidPathChars = false;                     // in entry names, before placing them
    std::function<QString(const QString& name)> renameEntry;  // the name to place an entry under
    bool refuseLinks = false;                                 // symbolic and hard links stop the walk too
    // An entry takes the place of a file where it needs a folder, or of a folder where it is a file, instead of
    // failing: for archives laid over what earlier ones extracted.
    bool replaceOtherKinds = false;
    // The walk stops with an error before a write would leave less than this free on the target's volume.
    qint64 freeSpaceMargin = 256LL * 1024 * 1024;
    // A zip with enough data for two threads of this much each is written by several threads side by side, when
    // its entries allow it: each name placed once, no file where another entry needs a folder, no link, nothing
    // laid over earlier files. Each entry is still written as the one-thread walk writes it. Zero: one thread.
    qint64 bytesPerThread = 4LL * 1024 * 1024;
};

struct ExtractionOutcome
{
    QStringList written;      // every destination written, folders with a trailing slash
    int regularFiles = 0;     // regular-file entries in the whole archive, extracted or not
    QString error;            // empty on success; otherwise names the entry and the reason
    qint64 bytesWritten = 0;  // file data written, counted block by block
    int writers = 1;          // the threads that wrote the entries side by side
};

// Writes the entries below `prefix` into `target`, creating it. Any entry that is
// refused (a name leaving the root, a link leading out, a device, pipe or socket) or fails stops the walk,
// and whatever was written is removed again.
ExtractionOutcome extractEntries(ArchiveReader& reader,
                                 const QString& prefix,
                                 const QString& target,
                                 const ExtractionHooks& hooks = {});

// The folder extraction writes into, created and with links in its own path resolved (the disk writer
// refuses to write through links), or empty when it cannot be made.
QString prepareExtractionTarget(const QString& target);

}  // namespace OvxZip
