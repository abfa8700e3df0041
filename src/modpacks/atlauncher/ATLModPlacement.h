#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <stop_token>

#include "modpacks/atlauncher/ATLPackManifest.h"

namespace ATLauncher {

// What the mod download leaves to place in the game folder, keyed by the local file (a cache entry or a
// file the player supplied); walked in ascending key order.
struct ModPlacement
{
    QMap<QString, VersionMod> toExtract;
    QMap<QString, VersionMod> toDecomp;
    // Local file to its target below the game folder.
    QMap<QString, QString> toCopy;
};

// Unpacks the archive mods, takes single files out of the "decomp" archives and copies the rest, into the
// "minecraft" folder of `stagingPath`; later placements overwrite earlier ones. Every file placed is the game
// folder's own: a copy-on-write clone or a copy, never a link to the local file. False at the first failure
// (logged) or once `stop` is requested, leaving what was placed. Nothing is written outside the game folder.
// `written` (may be null) gets the files written, each already on its way to the disk. Runs on a worker thread:
// it touches only its arguments and the files. The same as placeArchives followed by placeCopies.
bool placeMods(const QString& stagingPath,
               const QString& minecraft,
               const ModPlacement& placement,
               QStringList* written = nullptr,
               const std::stop_token& stop = {});
// The archive half of placeMods: toExtract, then toDecomp. Only the archives must be there, so it may run
// while the other mods still download.
bool placeArchives(const QString& stagingPath,
                   const QString& minecraft,
                   const ModPlacement& placement,
                   QStringList* written = nullptr,
                   const std::stop_token& stop = {});
// The rest of placeMods, after placeArchives: toCopy, whose files replace what the archives put there. Copies
// to different targets run a few side by side on the thread pool; those to one target keep their order.
bool placeCopies(const QString& stagingPath,
                 const ModPlacement& placement,
                 QStringList* written = nullptr,
                 const std::stop_token& stop = {});

}  // namespace ATLauncher
