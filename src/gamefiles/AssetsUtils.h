#pragma once

#include <QDir>
#include <QString>
#include <atomic>

#include "gamefiles/AssetsIndex.h"

// The asset index file and the asset folders below "assets" in the current folder (the data folder).
namespace AssetsUtils {
// An index id names the index file and the virtual assets folder, so it must be one plain name: not empty,
// not "." or "..", no separator.
bool isValidIndexId(const QString& indexId);
// False with a critical log line when the file cannot be read or parsed, or the id is not valid. An entry
// that names its object by anything but 40 hex digits, or an asset path that is not plainly relative, is
// left out with a warning; the other entries still count.
bool loadAssetsIndexJson(const QString& indexId, const QString& path, AssetsIndex& index);
// The same, keeping only the objects whose files are not present, with `sha1` set to the SHA-1 (lower-case
// hex) of the bytes read, or empty when none could be read. Looks at thousands of files: for the pool.
bool loadMissingObjects(const QString& indexId, const QString& path, AssetsIndex& missing, QString& sha1);
// The folder an old game must use as its assets folder: the resources folder for a map-to-resources index,
// else the index's virtual folder. Reads the index when its layout is not known yet: for the pool.
QDir getAssetsDir(const QString& assetsId, const QString& resourcesFolder);
// The index's virtual folder, the assets folder of an index no one has read; no disk work.
QDir virtualAssetsDir(const QString& assetsId);
struct Reconstruction
{
    // False when the index cannot be read.
    bool indexRead = false;
    bool stopped = false;
    int copied = 0;
    int failed = 0;
};
// Copies the objects into the legacy layout the index asks for; existing files are never overwritten and
// nothing is deleted. Reads the index and looks at every object: for the pool. `stop` is looked at between
// copies.
Reconstruction reconstructAssets(const QString& assetsId,
                                 const QString& resourcesFolder,
                                 const std::atomic<bool>* stop = nullptr);
}  // namespace AssetsUtils
