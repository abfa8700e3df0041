#pragma once

#include <QString>
#include <functional>

// Where a test puts a fault in an update's way: every entry that leaves its place, every new file placed and
// every record that goes asks here first, so that a failure at any step of a commit or of its undo runs as any
// user, without the rights to lock a folder. Nothing is set in the launcher: every step goes on.
namespace UpdateFaults {
enum class Step {
    // An entry leaves its place: moved, removed when the update had made it a moment before, or an old file
    // removed once the update is final.
    Move,
    // A new file or link of the update takes its place.
    Place,
    // The record of an update's moves goes, or turns final.
    DropRecord,
    // A record just written goes to disk with its name, before anything it names moves.
    RecordOnDisk,
    // A mark just made, or a record's removal, goes to disk with its folder's names, before anything relies on it.
    NamesOnDisk,
    // A copy made where no rename reaches goes to disk with its name, before its original goes.
    CopyOnDisk,
};
// False fails the step as a write the system refused. `from` is the entry that leaves (empty for a record),
// `to` where it goes (empty for a removal).
using Seam = std::function<bool(Step step, const QString& from, const QString& to)>;

// An empty function lets every step go on again.
void setSeam(Seam seam);
bool allows(Step step, const QString& from, const QString& to = {});

// The system error that the rename of a staged entry from `from` into its place at `to` fails with, 0 to let it
// go on: EXDEV has the commit copy it as across file systems, on a machine with one file system.
using RenameSeam = std::function<int(const QString& from, const QString& to)>;
// An empty function lets every rename go on again.
void setRenameSeam(RenameSeam seam);
int renameFailure(const QString& from, const QString& to);
}  // namespace UpdateFaults
