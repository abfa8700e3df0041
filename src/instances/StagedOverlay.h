#pragma once

#include <QString>

// Lays the staged folder of an update over the instance it updates, as one change: the instance ends with all
// of the new version or, when anything fails, byte for byte as it was.
namespace StagedOverlay {
struct Result
{
    bool placed = false;
    // Found before anything was written (a player's file where the new version has a folder, a link where it
    // has a folder): trying again finds it again.
    bool clash = false;
    // What stopped it, in the player's words.
    QString problem;
    // The folder that keeps, with their record, the files that could not go back; empty when all did.
    QString keptIn;
};

// Every clash is looked for before anything is written. Each entry that `staging` replaces in `destination` is
// set aside in `aside`, in the record the old files' moves began there; when a write fails, what was added goes
// and what was replaced comes back. Once everything is placed the record goes: the update is final.
Result apply(const QString& staging, const QString& destination, const QString& aside);
}  // namespace StagedOverlay
