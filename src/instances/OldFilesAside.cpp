#include "OldFilesAside.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <atomic>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/StdPath.h"
#include "instances/EntryPrint.h"
#include "instances/UpdateClaim.h"
#include "instances/UpdateFaults.h"
#include "platform/MoveWithoutReplacing.h"
#include "tasks/PoolWork.h"

namespace fs = std::filesystem;

namespace {
using OldFilesAside::Move;
using OldFilesAside::Undo;

enum class Way {
    // Every folder between is a folder of its own.
    Clear,
    // One is a link or cannot be looked at, or `path` lies outside `root`.
    Blocked,
    // One is gone, none before it being a link.
    Gone,
};

// How the folders between `root` and `path` stand.
Way wayBelow(const QString& root, const QString& path)
{
    const QString relative = QDir(root).relativeFilePath(path);
    if (relative.startsWith("../") || relative == ".." || QDir::isAbsolutePath(relative))
        return Way::Blocked;
    const QStringList parts = relative.split('/');
    fs::path folder = FS::toStdPath(root);
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        folder /= FS::toStdPath(parts.at(i));
        std::error_code error;
        const fs::file_status status = fs::symlink_status(folder, error);
        if (status.type() == fs::file_type::not_found)
            return Way::Gone;
        if (error || fs::is_symlink(status))
            return Way::Blocked;
    }
    return Way::Clear;
}

bool reachedWithoutLinks(const QString& root, const QString& path)
{
    return wayBelow(root, path) == Way::Clear;
}

// reachedWithoutLinks() for many paths below one root, which share a few folders: each folder's way is looked at
// once.
class WaysBelow
{
public:
    explicit WaysBelow(QString root) : m_root(std::move(root)) {}
    bool clear(const QString& path)
    {
        const QString folder = QFileInfo(path).path();
        auto way = m_clear.constFind(folder);
        if (way == m_clear.cend())
            way = m_clear.insert(folder, reachedWithoutLinks(m_root, path));
        return *way;
    }

private:
    QString m_root;
    QHash<QString, bool> m_clear;
};

bool entryExists(const QString& path)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(FS::toStdPath(path), error);
    return fs::exists(status) || fs::is_symlink(status);
}

enum class Moved { Yes, TargetExists, No };

Moved moveWithoutReplacing(const QString& from, const QString& to)
{
    if (!UpdateFaults::allows(UpdateFaults::Step::Move, from, to))
        return Moved::No;
    switch (Platform::moveWithoutReplacing(from, to)) {
        case Platform::MoveResult::Moved:
            return Moved::Yes;
        case Platform::MoveResult::TargetExists:
            return Moved::TargetExists;
        case Platform::MoveResult::Failed:
            break;
    }
    // No rename goes across file systems: a copy of the file or of the link, then the original goes. A copy
    // refuses an entry that stands at `to`.
    const fs::path source = FS::toStdPath(from);
    const fs::path target = FS::toStdPath(to);
    std::error_code error;
    const fs::file_status status = fs::symlink_status(source, error);
    if (error || fs::is_directory(status))
        return Moved::No;
    if (entryExists(to))
        return Moved::TargetExists;
    if (fs::is_symlink(status))
        fs::copy_symlink(source, target, error);
    else
        fs::copy_file(source, target, fs::copy_options::none, error);
    if (error)
        return Moved::No;
    // The original goes only once the copy and its name are on disk: a crash between could leave an empty copy
    // for the only one.
    const QString folder = QFileInfo(to).absolutePath();
    if (!UpdateFaults::allows(UpdateFaults::Step::CopyOnDisk, from, to) ||
        !FS::syncFoldersAndFiles({folder}, fs::is_symlink(status) ? QStringList() : QStringList{to})) {
        qCritical() << "Could not put the copy of" << from << "on disk";
        fs::remove(target, error);
        return Moved::No;
    }
    return fs::remove(source, error) && !error ? Moved::Yes : Moved::No;
}

// Takes `path` out of the instance into `aside`, under the first free name of its own.
bool moveIntoAside(const QString& path, const QString& aside)
{
    for (int number = 0; number < 100000; ++number) {
        switch (moveWithoutReplacing(path, aside + "/p" + QString::number(number))) {
            case Moved::Yes:
                return true;
            case Moved::TargetExists:
                continue;
            case Moved::No:
                break;
        }
        break;
    }
    qCritical() << "Could not move" << path << "into" << aside;
    return false;
}

// Removes `path` as the fault seam lets it: a file or a link as itself, and with `withWhatItHolds` a folder too.
std::error_code removeEntry(const QString& path, bool withWhatItHolds)
{
    std::error_code error;
    if (!UpdateFaults::allows(UpdateFaults::Step::Move, path))
        error = std::make_error_code(std::errc::operation_not_permitted);
    else if (withWhatItHolds)
        fs::remove_all(FS::toStdPath(path), error);
    else
        fs::remove(FS::toStdPath(path), error);
    return error;
}

// What this run made a moment ago goes: a file or a link as itself, a folder with what it holds.
bool removeJustMade(const QString& path)
{
    if (const std::error_code error = removeEntry(path, true)) {
        qCritical() << "Could not remove" << path << "that the update added:" << FS::systemErrorText(error);
        return false;
    }
    return true;
}

// Takes what stands at the original of `move` out of the way of an undo. True when the place is free, or in
// `changed` when what stands there stays because it is not what the update put there.
bool clearPlace(const Move& move, const QString& aside, Undo undo, OldFilesAside::PutBack& result, bool& changed)
{
    changed = false;
    if (!entryExists(move.original))
        return true;
    // Where the update only took a file away, whatever stands there now is someone else's, however recent.
    const bool tookAway = EntryPrint::isNothing(move.put);
    if (undo == Undo::JustDone && !tookAway)
        return removeJustMade(move.original);
    if (tookAway || (!move.put.isEmpty() && !EntryPrint::matches(move.put, move.original))) {
        qWarning() << "Leaving" << move.original << "as it is: it is not what the update put there";
        changed = true;
        // The old entry it replaced stays aside; an added one that changed leaves nothing of the player's there.
        result.keep = result.keep || !move.aside.isEmpty();
        return true;
    }
    // An older launcher's record does not say what it put there: that stays, aside.
    if (move.put.isEmpty())
        result.keep = true;
    return moveIntoAside(move.original, aside);
}

// Notes the folder that the entry of `move` stands in, or stood in: gone, or reached through a link, it is not the
// instance's to sync, and no undo goes there.
void noteFolderOf(const Move& move, const QString& confinedTo, QSet<QString>& folders)
{
    const QString folder = QFileInfo(move.original).absolutePath();
    if (reachedWithoutLinks(confinedTo, move.original) && QFileInfo(folder).isDir())
        folders.insert(folder);
}

// For each move, the one before it on the same entry, or -1: an older release set the old files aside before its
// commit added entries of the same names.
QList<qsizetype> earlierMovesOnTheSameEntry(const QList<Move>& moves)
{
    QList<qsizetype> earlier(moves.size(), -1);
    QHash<QString, qsizetype> latest;
    for (qsizetype i = 0; i < moves.size(); ++i) {
        earlier[i] = latest.value(moves.at(i).original, -1);
        latest.insert(moves.at(i).original, i);
    }
    return earlier;
}

bool undoMove(const Move& move,
              const QString& aside,
              const QString& confinedTo,
              Undo undo,
              OldFilesAside::PutBack& result)
{
    // Still in place: nothing of it moved.
    if (OldFilesAside::goesOnceFinal(move))
        return true;
    // Noted where the move is undone already too: an earlier run may have undone it without its names on disk.
    result.folders.insert(QDir::cleanPath(aside));
    noteFolderOf(move, confinedTo, result.folders);
    // Put back already, or never moved.
    if (!move.aside.isEmpty() && !entryExists(move.aside))
        return true;
    const Way way = wayBelow(confinedTo, move.original);
    // The player removed the folder it was in since: nothing of the update stands there, and what it set aside
    // stays aside, kept, as any entry the player changed. Only below a root that stands: one gone whole may come
    // back.
    std::error_code error;
    if (way == Way::Gone && fs::is_directory(fs::status(FS::toStdPath(confinedTo), error))) {
        qWarning() << "Leaving" << move.original << "out: the folder it was in is gone";
        result.keep = result.keep || !move.aside.isEmpty();
        return true;
    }
    if (way != Way::Clear) {
        qCritical() << "Not undoing the update's move of" << move.original << "- a folder on its way is a link, or it"
                    << "lies outside" << confinedTo;
        return false;
    }
    bool changed = false;
    if (!clearPlace(move, aside, undo, result, changed))
        return false;
    if (move.aside.isEmpty())
        return true;
    if (changed) {
        qWarning() << "The old" << move.original << "stays in" << move.aside;
        return true;
    }
    // The way may have changed since it was looked at.
    if (!reachedWithoutLinks(confinedTo, move.original) ||
        moveWithoutReplacing(move.aside, move.original) != Moved::Yes) {
        qCritical() << "Could not put" << move.original << "back from" << move.aside;
        return false;
    }
    return true;
}

// The folders a kept root holds, when it is a folder of its own and not a link to one elsewhere.
QStringList keptFolders(const QString& keptRoot)
{
    const QFileInfo root(keptRoot);
    if (!root.exists() && !root.isSymLink())
        return {};
    if (root.isSymLink() || !root.isDir()) {
        qCritical() << "Not settling what" << keptRoot << "holds: it is no folder of the launcher's own";
        return {};
    }
    QStringList folders;
    const QDir dir(keptRoot);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks))
        folders << dir.filePath(name);
    return folders;
}

// Whether every path of `record` lies in one instance folder below `instancesFolder` (not in the kept root) and
// is no instance folder itself.
bool namesFilesOfOneInstance(const OldFilesAside::Record& record,
                             const QString& instancesFolder,
                             const QString& keptRoot)
{
    const QDir instances(instancesFolder);
    if (!record.instance.isEmpty() && !FS::ConfinedPath::isOneName(instances.relativeFilePath(record.instance)))
        return false;
    // An older launcher's record does not name the instance: its first path does.
    QString instance = record.instance;
    for (const Move& move : record.moves) {
        const QString relative = instances.relativeFilePath(move.original);
        if (instance.isEmpty())
            instance = instances.filePath(relative.section('/', 0, 0));
        if (!FS::ConfinedPath::isBelow(instancesFolder, move.original) || !relative.contains('/') ||
            FS::ConfinedPath::isBelow(keptRoot, move.original) || !FS::ConfinedPath::isBelow(instance, move.original))
            return false;
    }
    return true;
}

// Puts the names in `folders` on disk, side by side. One that went meanwhile is a name in the folder above it.
bool foldersOnDisk(const QSet<QString>& folders)
{
    QStringList standing;
    for (const QString& folder : folders) {
        if (!UpdateFaults::allows(UpdateFaults::Step::NamesOnDisk, folder))
            return false;
        if (QFileInfo(folder).isDir())
            standing << folder;
    }
    return FS::syncFoldersAndFiles(standing, {}, runInPartsOnWorkPool);
}

// The folders a final record's update gave names in, which a start that finishes it puts on disk before the record
// goes: seen in place after a launcher that was killed, its names may still be only in memory. A folder the update
// put in place brings the names within it.
QSet<QString> foldersOfUpdate(const OldFilesAside::Record& record, const QString& aside, const QString& confinedTo)
{
    QSet<QString> folders{QDir::cleanPath(aside)};
    for (const Move& move : record.moves) {
        noteFolderOf(move, confinedTo, folders);
        const QFileInfo entry(move.original);
        if (!entry.isDir() || entry.isSymLink() || !folders.contains(entry.absolutePath()))
            continue;
        folders.insert(QDir::cleanPath(move.original));
        QDirIterator below(move.original, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                           QDirIterator::Subdirectories);
        while (below.hasNext())
            folders.insert(below.next());
    }
    return folders;
}

enum class Settled { Undone, Finished, Kept };

// Removes those of `paths` that still stand, each reached without a link below `confinedTo`, side by side, then
// puts their folders' names on disk. Returns those that stay, each with a log line, or all that went when their
// names may not be on disk.
QStringList removeOldFiles(const QStringList& paths,
                           const QString& confinedTo,
                           const StagedBatch::SideBySide& sideBySide)
{
    WaysBelow ways(confinedTo);
    QList<bool> reached(paths.size());
    QSet<QString> folders;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        reached[i] = ways.clear(paths.at(i));
        // A folder reached through a link is not the instance's to sync.
        if (reached.at(i))
            folders.insert(QFileInfo(paths.at(i)).path());
    }
    // One slot per file, each written by the part that removes it.
    std::vector<char> gone(size_t(paths.size()), 0);
    sideBySide(paths.size(), [&](qsizetype i) {
        const QString& path = paths.at(i);
        if (!reached.at(i)) {
            qCritical() << "Not removing the old" << path << "- a folder on its way is a link";
            return;
        }
        if (const std::error_code error = removeEntry(path, false))
            qCritical() << "Could not remove the old" << path << ":" << FS::systemErrorText(error);
        else
            gone[size_t(i)] = 1;
    });
    // Gone only in memory, a file may come back after a crash: it counts as left.
    const bool onDisk = foldersOnDisk(folders);
    if (!onDisk)
        qCritical() << "The removal of the update's old files from" << confinedTo << "may not be on disk";
    QStringList left;
    for (qsizetype i = 0; i < paths.size(); ++i)
        if (!gone[size_t(i)] || !onDisk)
            left << paths.at(i);
    return left;
}

// Whether a final record's update reached the disk whole: what each entry's last move put stands where it put it
// (the last, as a file the update first took away may come back with the new version), or the old files had
// begun to go, which they do only once every name is on disk: an old file missing where what the update put on
// its path stands says so, as does one missing that the update left in place. Its record goes, on disk, before the
// instance is the player's again, so nothing the player did since can stand there.
bool reachedTheDisk(const OldFilesAside::Record& record)
{
    QHash<QString, const Move*> last;
    for (const Move& move : record.moves)
        last.insert(move.original, &move);
    QHash<QString, bool> whole;
    for (auto it = last.cbegin(); it != last.cend(); ++it)
        if (!OldFilesAside::goesOnceFinal(**it))
            whole.insert(it.key(), !(*it)->put.isEmpty() && EntryPrint::isWhole((*it)->put, it.key()));
    bool allWhole = true;
    for (const Move& move : record.moves) {
        // An old file left in place goes only once every name is on disk: one gone from a folder that stands says
        // so (a folder gone may be the whole instance, which may come back). One still there tells nothing.
        if (OldFilesAside::goesOnceFinal(move)) {
            if (last.value(move.original) == &move && !entryExists(move.original) &&
                QFileInfo(QFileInfo(move.original).path()).isDir())
                return true;
            continue;
        }
        const bool stands = whole.value(move.original);
        if (stands && !move.aside.isEmpty() && !entryExists(move.aside))
            return true;
        allWhole = allWhole && stands;
    }
    return allWhole;
}

Settled settleFolder(const QString& aside, const QString& instancesFolder, const QString& keptRoot)
{
    if (OldFilesAside::isKept(aside)) {
        qWarning() << "Files of an earlier update that may be the player's are kept in" << aside;
        return Settled::Kept;
    }
    const UpdateClaim claim(aside);
    if (!claim.isTaken()) {
        qWarning() << "Leaving" << aside << "as it is: the update it belongs to is still running, or it cannot be"
                   << "written";
        return Settled::Kept;
    }
    bool readable = true;
    const OldFilesAside::Record record = OldFilesAside::readRecord(aside, &readable);
    if (!readable && OldFilesAside::isCutShortFirstRecord(aside)) {
        qWarning() << "Removing" << aside << ": its update was cut short before it moved anything";
        FS::deletePath(aside);
        return Settled::Undone;
    }
    if (!readable) {
        qCritical() << "Keeping" << aside << "as it is: its record cannot be read";
        return Settled::Kept;
    }
    if (!record.moves.isEmpty()) {
        if (!namesFilesOfOneInstance(record, instancesFolder, keptRoot)) {
            qCritical() << "Keeping" << aside << "as it is: its record names files outside the instances of"
                        << instancesFolder;
            return Settled::Kept;
        }
        if (record.final && reachedTheDisk(record)) {
            qWarning() << "Finishing an update that reached the disk, from" << aside;
            // The update's names go to disk before any old file goes: a gone one tells the next start they are.
            if (!foldersOnDisk(foldersOfUpdate(record, aside, instancesFolder))) {
                qCritical() << "Keeping" << aside << "as it is: the names of its update cannot be put on disk";
                return Settled::Kept;
            }
            // One that cannot go stays, with a log line: the record would take the update back once the player
            // changed it.
            removeOldFiles(OldFilesAside::goingOnceFinal(record.moves),
                           record.instance.isEmpty() ? instancesFolder : record.instance, runInPartsOnWorkPool);
            if (!OldFilesAside::dropRecord(aside)) {
                // Left as it is, the record would take the update back once the player changed it.
                qCritical() << "Keeping" << aside << "with the record of a final update that cannot go";
                OldFilesAside::markKept(aside);
                return Settled::Kept;
            }
            FS::deletePath(aside);
            return Settled::Finished;
        }
        // Otherwise some name it gave did not reach the disk, and every old file is still there: undone, as is any
        // run cut short, it leaves whatever stands that it did not put.
        if (!OldFilesAside::dropRecordsCutShort(aside)) {
            qCritical() << "Keeping" << aside << "as it is: a record cut short beside it cannot go";
            return Settled::Kept;
        }
        if (record.final && !OldFilesAside::reopenRecord(aside)) {
            qCritical() << "Keeping" << aside << "as it is: its record cannot be made to undo the update";
            return Settled::Kept;
        }
        // An instance that went as a whole (trashed, renamed) may come back: its record waits for it.
        if (!record.instance.isEmpty() && !QFileInfo(record.instance).isDir()) {
            qWarning() << "Leaving" << aside << "as it is: the instance it undoes," << record.instance << ", is gone";
            return Settled::Kept;
        }
        qWarning() << "Undoing an update that ended half-way, from" << aside;
        const OldFilesAside::PutBack back =
            OldFilesAside::putBack(aside, record.moves, instancesFolder, OldFilesAside::Undo::Later);
        switch (OldFilesAside::finishPutBack(aside, back)) {
            case OldFilesAside::PutBackEnd::Done:
                break;
            case OldFilesAside::PutBackEnd::KeptForThePlayer:
                qWarning() << "Files of an earlier update that may be the player's are kept in" << aside;
                return Settled::Kept;
            case OldFilesAside::PutBackEnd::Recorded:
                qCritical() << "Some files of an earlier update are still kept in" << aside;
                return Settled::Kept;
        }
    }
    FS::deletePath(aside);
    return Settled::Undone;
}

bool namesFilesOf(const OldFilesAside::Record& record, const QString& instance)
{
    if (record.instance == QDir::cleanPath(instance))
        return true;
    for (const Move& move : record.moves) {
        if (FS::ConfinedPath::isBelow(instance, move.original))
            return true;
    }
    return false;
}
}  // namespace

namespace OldFilesAside {
bool moveEntry(const QString& from, const QString& to)
{
    return moveWithoutReplacing(from, to) == Moved::Yes;
}

QStringList toTakeOut(const QStringList& files, const QString& instance)
{
    QStringList paths;
    QSet<QString> seen;
    WaysBelow ways(instance);
    for (const QString& path : files) {
        if (seen.contains(path))
            continue;
        seen.insert(path);
        std::error_code error;
        const fs::file_status status = fs::symlink_status(FS::toStdPath(path), error);
        if (!fs::exists(status) && !fs::is_symlink(status))
            continue;
        // Only files and links: a pack's file list must never take a whole folder tree with it.
        if (fs::is_directory(status)) {
            qWarning() << "Not removing" << path << "because it is a folder";
            continue;
        }
        if (!FS::ConfinedPath::isBelow(instance, path)) {
            qWarning() << "Not removing" << path << "because it lies outside the instance";
            continue;
        }
        if (!ways.clear(path)) {
            qWarning() << "Not removing" << path << "because a folder on its way is a link";
            continue;
        }
        paths << path;
    }
    return paths;
}

bool waysClear(const QStringList& paths, const QString& instance, QString* blocked)
{
    WaysBelow ways(instance);
    for (const QString& path : paths) {
        if (!ways.clear(path)) {
            *blocked = path;
            return false;
        }
    }
    return true;
}

Finished finishCommit(const QString& aside,
                      const QString& instance,
                      const QStringList& takenOut,
                      const StagedBatch::SideBySide& sideBySide)
{
    Finished finished;
    // The old files left in place go first, their names on disk before the record goes: a start without the record
    // would leave one that came back. One that cannot go stays, and the update stands: the record that would
    // remove it at the next start would as well take the update back once the player changed it.
    if (!takenOut.isEmpty()) {
        qDebug() << "Removing old files";
        finished.left = removeOldFiles(takenOut, instance, sideBySide);
    }
    QStringList oldFiles;
    for (const QString& name :
         QDir(aside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (!isRecordName(name))
            oldFiles << aside + '/' + name;
    }
    // Until the record's removal is on disk, a start finds all the update put in place and finishes it, whatever
    // of the old files went: the two wait on the disk side by side.
    std::atomic<bool> dropped = false;
    const auto part = [&](qsizetype i) {
        if (i == 0)
            dropped = dropRecord(aside);
        else
            FS::deletePath(oldFiles.at(i - 1));
    };
    sideBySide(oldFiles.size() + 1, part);
    if (!dropped) {
        // A record left beside the player's next changes would have a start take the update back.
        qCritical() << "Keeping" << aside << "with the record of a final update that cannot go";
        markKept(aside);
        return finished;
    }
    finished.recordGone = true;
    FS::deletePath(aside);
    return finished;
}

PutBackEnd finishPutBack(const QString& aside, const PutBack& back)
{
    if (!back.ok || !foldersOnDisk(back.folders))
        return PutBackEnd::Recorded;
    // The mark goes before the record: without either, the folder would go at the next start.
    if ((back.keep && !markKept(aside)) || !dropRecord(aside))
        return PutBackEnd::Recorded;
    return back.keep || isKept(aside) ? PutBackEnd::KeptForThePlayer : PutBackEnd::Done;
}

PutBack putBack(const QString& aside, const QList<Move>& moves, const QString& confinedTo, Undo undo)
{
    PutBack result;
    const QList<qsizetype> earlier = earlierMovesOnTheSameEntry(moves);
    for (qsizetype i = moves.size() - 1; i >= 0; --i) {
        const Move& move = moves.at(i);
        const qsizetype before = earlier.at(i);
        // An entry added where an earlier move set the old one aside, which is back already or never left: what
        // stands is the old entry, however alike what the update put there may be.
        if (move.aside.isEmpty() && before >= 0 && !moves.at(before).aside.isEmpty() &&
            !entryExists(moves.at(before).aside)) {
            result.folders.insert(QDir::cleanPath(aside));
            noteFolderOf(move, confinedTo, result.folders);
            continue;
        }
        result.ok = undoMove(move, aside, confinedTo, undo, result) && result.ok;
    }
    return result;
}

void recover(const QString& keptRoot, const QString& instancesFolder)
{
    const QString instances = QDir::cleanPath(instancesFolder);
    for (const QString& aside : keptFolders(keptRoot))
        settleFolder(aside, instances, keptRoot);
}

Earlier settleRecordsOf(const QString& keptRoot,
                        const QString& instancesFolder,
                        const QString& instance,
                        const QString& except)
{
    Earlier earlier;
    const QString instances = QDir::cleanPath(instancesFolder);
    for (const QString& aside : keptFolders(keptRoot)) {
        if (QDir::cleanPath(aside) == QDir::cleanPath(except) || isKept(aside))
            continue;
        bool readable = true;
        const Record record = readRecord(aside, &readable);
        if (!readable || !namesFilesOf(record, instance))
            continue;
        switch (settleFolder(aside, instances, keptRoot)) {
            case Settled::Undone:
                earlier.undone << aside;
                break;
            case Settled::Kept:
                earlier.kept << aside;
                break;
            case Settled::Finished:
                // What it put stands, as this update found the instance.
                break;
        }
    }
    return earlier;
}
}  // namespace OldFilesAside
