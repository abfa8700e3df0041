#include "StagedOverlay.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "filesystem/FileIO.h"
#include "filesystem/StagedFile.h"
#include "filesystem/StdPath.h"
#include "instances/EntryPrint.h"
#include "instances/OldFilesAside.h"
#include "instances/UpdateClaim.h"
#include "instances/UpdateFaults.h"
#include "platform/EntryIdentity.h"
#include "platform/MoveWithoutReplacing.h"
#include "tasks/PoolWork.h"

namespace fs = std::filesystem;

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("StagedOverlay", text);
}

struct Step
{
    enum class Kind { AddFolder, AddFile, Replace };
    Kind kind;
    QString relative;
    // What the step puts in place, so that an undo long after can tell it from what came later.
    QJsonObject put;
};

struct Plan
{
    QList<Step> steps;
    QStringList clashes;
};

bool isEntry(const fs::file_status& status)
{
    return fs::exists(status) || fs::is_symlink(status);
}

// The old version's entries the update takes out of the instance, as the walk of the staged folder meets them: a
// staged entry may name one, in its letter case or, on a file system that does not tell them apart, in another.
struct TakenOut
{
    struct Entry
    {
        QString path;
        QString relative;
        Platform::EntryIdentity identity;
        // Hard links are entries of their own: only an entry of one name is known by what it is.
        bool oneName = true;
        // A staged file or link of its name replaces it instead: one move, whose undo, however long after, tells
        // the old entry from what the new version put there.
        bool replaced = false;
        // A staged folder of its name takes its place, or a new entry's name may be its own: it is set aside
        // before the steps.
        bool inTheWay = false;
    };
    QList<Entry> entries;
    // The entries' indexes by their path below the instance, case folded.
    QMultiHash<QString, qsizetype> byName;

    void add(const QString& instance, const QString& path)
    {
        quint64 names = 0;
        const std::optional<Platform::EntryIdentity> identity = Platform::entryIdentity(path, &names);
        if (!identity)
            return;
        const QString relative = QDir(instance).relativeFilePath(path);
        const QString folded = relative.toCaseFolded();
        // The same entry again, in another letter case: it goes once.
        const auto named = byName.equal_range(folded);
        for (auto it = named.first; names == 1 && it != named.second; ++it) {
            if (entries.at(*it).identity == *identity)
                return;
        }
        byName.insert(folded, entries.size());
        entries.append({path, relative, *identity, names == 1});
    }
    // Which of the entries stands at `target`, `relative` below the instance; -1 for none.
    qsizetype find(const QString& relative, const fs::path& target) const
    {
        const auto named = byName.equal_range(relative.toCaseFolded());
        if (named.first == named.second)
            return -1;
        const std::optional<Platform::EntryIdentity> identity = Platform::entryIdentity(FS::fromStdPath(target));
        for (auto it = named.first; identity && it != named.second; ++it) {
            const Entry& entry = entries.at(*it);
            if (entry.identity == *identity && (entry.relative == relative || entry.oneName))
                return *it;
        }
        return -1;
    }
    // Marks as in the way the entries that nothing replaces but whose path, to a file system that tells neither
    // letter case nor composition apart, is a step's: left in place, their removal would reach the new entry.
    void inTheWayOfNamesOf(const QList<Step>& steps)
    {
        if (entries.isEmpty())
            return;
        QSet<QString> named;
        for (const Step& step : steps)
            named.insert(step.relative.normalized(QString::NormalizationForm_C).toCaseFolded());
        for (Entry& entry : entries)
            if (!entry.replaced &&
                named.contains(entry.relative.normalized(QString::NormalizationForm_C).toCaseFolded()))
                entry.inTheWay = true;
    }
    // The entries that nothing staged replaces, those in a new entry's way or the others.
    QStringList left(bool inTheWay) const
    {
        QStringList paths;
        for (const Entry& entry : entries) {
            if (!entry.replaced && entry.inTheWay == inTheWay)
                paths << entry.path;
        }
        return paths;
    }
};

// Walks the staged folder against the instance without writing: every entry is added, replaced or a clash. An
// entry of `goes` is out of the way of a staged folder, and replaced by a staged file or link.
void planFolder(const fs::path& staging,
                const fs::path& destination,
                const QString& relative,
                TakenOut& goes,
                Plan& plan,
                std::error_code& error)
{
    const fs::path from = relative.isEmpty() ? staging : staging / FS::toStdPath(relative);
    for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
        const QString name = FS::fromStdPath(it->path().filename());
        const QString path = relative.isEmpty() ? name : relative + '/' + name;
        const fs::file_status source = fs::symlink_status(it->path(), error);
        if (error)
            return;
        std::error_code ignored;
        const fs::path target = destination / FS::toStdPath(path);
        fs::file_status there = fs::symlink_status(target, ignored);
        if (!goes.entries.isEmpty() && isEntry(there) && !fs::is_directory(there)) {
            const qsizetype taken = goes.find(path, target);
            if (taken >= 0 && fs::is_directory(source)) {
                there = fs::file_status(fs::file_type::not_found);
                goes.entries[taken].inTheWay = true;
            } else if (taken >= 0) {
                goes.entries[taken].replaced = true;
            }
        }
        if (fs::is_directory(source)) {
            if (!isEntry(there))
                plan.steps.append({Step::Kind::AddFolder, path, {}});
            else if (fs::is_symlink(there))
                // Replaced, the instance would stop showing what the link leads to; written through, the update
                // would change a folder outside the instance.
                plan.clashes << tr("%1 is a link where the new version has a folder").arg(path);
            else if (!fs::is_directory(there))
                plan.clashes << tr("%1 is a file where the new version has a folder").arg(path);
            else
                planFolder(staging, destination, path, goes, plan, error);
        } else if (!isEntry(there)) {
            plan.steps.append({Step::Kind::AddFile, path, {}});
        } else if (fs::is_directory(there)) {
            // What the folder holds is not the new version's to drop.
            plan.clashes << tr("%1 is a folder where the new version has a file").arg(path);
        } else {
            // A file or a link is replaced as an entry: what a link leads to never changes.
            plan.steps.append({Step::Kind::Replace, path, {}});
        }
        if (error)
            return;
    }
}

// What each step puts in place, printed once the walk found no clash: every print is a few looks at the disk,
// taken side by side.
void printSteps(const QString& staging, QList<Step>& steps)
{
    constexpr qsizetype stepsPerPart = 32;
    Step* const first = steps.data();
    const qsizetype count = steps.size();
    runInPartsOnWorkPool((count + stepsPerPart - 1) / stepsPerPart, [&](qsizetype part) {
        const qsizetype end = std::min(count, (part + 1) * stepsPerPart);
        for (qsizetype i = part * stepsPerPart; i < end; ++i)
            first[i].put = EntryPrint::of(staging + '/' + first[i].relative);
    });
}

// A copy of the staged file or link beside `to`, ready to be renamed into place, with the staged file's time so
// that it matches the print of the step.
bool copyBeside(const fs::path& from, const fs::path& to, fs::path& incoming, std::error_code& error)
{
    incoming = to;
    incoming += FS::toStdPath("." + StagedFile::scratchTag());
    if (fs::is_symlink(fs::symlink_status(from, error))) {
        fs::copy_symlink(from, incoming, error);
    } else if (!error) {
        fs::copy_file(from, incoming, error);
        const fs::file_time_type time = error ? fs::file_time_type() : fs::last_write_time(from, error);
        if (!error)
            fs::last_write_time(incoming, time, error);
    }
    if (error) {
        std::error_code ignored;
        fs::remove(incoming, ignored);
        return false;
    }
    return true;
}

// What must be on disk before the record turns final: the folders that got names, and the copies' data. What was
// renamed into place was put on disk when it was staged.
struct Written
{
    QSet<QString> folders;
    QStringList copies;
};

// Notes every folder of the tree at `root` and, when it is a copy, every file in it.
void noteTree(const fs::path& root, bool copied, Written& written, std::error_code& error)
{
    written.folders.insert(FS::fromStdPath(root));
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const fs::file_status status = it->symlink_status(error);
        if (error)
            return;
        if (fs::is_directory(status))
            written.folders.insert(FS::fromStdPath(it->path()));
        else if (copied && fs::is_regular_file(status))
            written.copies << FS::fromStdPath(it->path());
    }
}

struct Placement
{
    // Something of the update stands at the target now, for the undo to take away.
    bool entered = false;
    bool whole = false;
    // Out of the staged folder, where the undo gives it back.
    bool renamed = false;
};

Placement copyInPlace(const fs::path& from, const fs::path& to, bool folder, Written& written, std::error_code& error)
{
    Placement placement;
    if (folder) {
        // Made here, so all of it is the update's to take away again.
        if (!fs::create_directory(to, error)) {
            if (!error)
                error = std::make_error_code(std::errc::file_exists);
            return placement;
        }
        placement.entered = true;
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
        if (!error)
            noteTree(to, true, written, error);
        placement.whole = !error;
        return placement;
    }
    fs::path incoming;
    if (!copyBeside(from, to, incoming, error))
        return placement;
    const Platform::MoveResult moved = Platform::moveWithoutReplacing(FS::fromStdPath(incoming), FS::fromStdPath(to));
    if (moved != Platform::MoveResult::Moved) {
        error = std::make_error_code(moved == Platform::MoveResult::TargetExists ? std::errc::file_exists
                                                                                 : std::errc::io_error);
        std::error_code ignored;
        fs::remove(incoming, ignored);
        return placement;
    }
    if (fs::is_regular_file(fs::symlink_status(to, error)))
        written.copies << FS::fromStdPath(to);
    placement.entered = true;
    placement.whole = !error;
    return placement;
}

// Puts the staged entry in place, never onto an entry at `to`: the step found the place free, and whatever came
// since is not the update's. A rename, but across file systems, where a copy takes its place.
Placement place(const fs::path& from, const fs::path& to, bool folder, Written& written, std::error_code& error)
{
    const QString source = FS::fromStdPath(from);
    const QString target = FS::fromStdPath(to);
    if (!UpdateFaults::allows(UpdateFaults::Step::Place, source, target)) {
        error = std::make_error_code(std::errc::operation_not_permitted);
        return {};
    }
    int systemError = UpdateFaults::renameFailure(source, target);
    const Platform::MoveResult moved =
        systemError != 0 ? Platform::MoveResult::Failed : Platform::moveWithoutReplacing(source, target, &systemError);
    if (moved == Platform::MoveResult::Moved) {
        // The names in a folder that moved whole were given in the staged folder.
        if (folder)
            noteTree(to, false, written, error);
        return {true, !error, true};
    }
    if (moved == Platform::MoveResult::TargetExists) {
        error = std::make_error_code(std::errc::file_exists);
        return {};
    }
    // Where the system has no rename that refuses an existing target, the link that stands in takes no folder.
    if (systemError != EXDEV && !(folder && systemError == EPERM)) {
        error = std::error_code(systemError, std::generic_category());
        return {};
    }
    return copyInPlace(from, to, folder, written, error);
}

// An entry renamed into place goes back where it was staged, so that the commit can be tried again whole.
bool giveBack(const QString& placed, const QString& staged)
{
    if (UpdateFaults::allows(UpdateFaults::Step::Move, placed, staged) &&
        Platform::moveWithoutReplacing(placed, staged) == Platform::MoveResult::Moved)
        return true;
    qCritical() << "Could not give" << placed << "back to" << staged;
    return false;
}

// Writes the record and puts the data of the staged files in `unsynced` on disk side by side, so that both wait on
// one of the disk's commits. False when either failed.
bool recordBesideData(const QString& aside,
                      const OldFilesAside::Record& record,
                      const QStringList& unsynced,
                      const StagedOverlay::DiskSync& sync)
{
    std::atomic<bool> recorded = false;
    std::atomic<bool> synced = true;
    runInPartsOnWorkPool(unsynced.isEmpty() ? 1 : 2, [&](qsizetype part) {
        if (part == 0)
            recorded = OldFilesAside::writeRecord(aside, record);
        else
            synced = sync ? sync({}, unsynced) : FS::syncFiles(unsynced, runInPartsOnWorkPool);
    });
    return recorded && synced;
}

// Puts on disk the names an undo gave back: the folders of the entries it took out of the instance, of the staged
// entries it gave back, and those the put-back of the old files changed.
bool undoOnDisk(const QString& destination,
                const QList<OldFilesAside::Move>& done,
                const QStringList& renamedFrom,
                const QString& aside,
                const OldFilesAside::PutBack& back,
                const StagedOverlay::DiskSync& sync)
{
    QSet<QString> folders = back.folders;
    folders.insert(QDir::cleanPath(aside));
    for (const OldFilesAside::Move& move : done)
        folders.insert(QFileInfo(move.original).path());
    for (const QString& staged : renamedFrom)
        if (!staged.isEmpty())
            folders.insert(QFileInfo(staged).path());
    const QStringList names(folders.cbegin(), folders.cend());
    return UpdateFaults::allows(UpdateFaults::Step::NamesOnDisk, destination) &&
           (sync ? sync(names, {}) : FS::syncFoldersAndFiles(names, {}, runInPartsOnWorkPool));
}

// Names for the entries a commit sets aside that no earlier move in `aside` took, nor anything that stands there.
QStringList freeAsideNames(const QString& aside, const QList<OldFilesAside::Move>& earlier, qsizetype count)
{
    QSet<QString> taken;
    for (const QString& name :
         QDir(aside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        taken.insert(name);
    for (const OldFilesAside::Move& move : earlier)
        taken.insert(QFileInfo(move.aside).fileName());
    QStringList names;
    for (int number = 0; names.size() < count; ++number) {
        const QString name = "c" + QString::number(number);
        if (!taken.contains(name))
            names << name;
    }
    return names;
}
}  // namespace

namespace StagedOverlay {
Result apply(const QString& staging,
             const QString& destination,
             const QString& aside,
             const QStringList& takeOut,
             const QStringList& unsynced,
             const DiskSync& sync)
{
    Result result;
    const fs::path from = FS::toStdPath(staging);
    const fs::path to = FS::toStdPath(destination);
    std::error_code error;
    // The instance's folder itself is followed wherever it lies; only what is below it is replaced entry by entry.
    if (!FS::ensureFolderPathExists(destination)) {
        result.problem = tr("Could not make the folder %1.").arg(destination);
        return result;
    }
    const QString instance = QDir::cleanPath(destination);
    TakenOut taken;
    for (const QString& path : OldFilesAside::toTakeOut(takeOut, instance))
        taken.add(instance, path);
    Plan plan;
    planFolder(from, to, QString(), taken, plan, error);
    taken.inTheWayOfNamesOf(plan.steps);
    const QStringList inTheWay = taken.left(true);
    const QStringList goes = taken.left(false);
    if (error) {
        result.problem = tr("Could not read the new version in %1: %2").arg(staging, FS::systemErrorText(error));
        return result;
    }
    if (!plan.clashes.isEmpty()) {
        result.clash = true;
        result.problem = tr("The instance has files in the new version's way:\n%1").arg(plan.clashes.join('\n'));
        return result;
    }
    printSteps(staging, plan.steps);

    // Held while the record says what this commit does, so that no other launcher takes it back meanwhile (an
    // update's task holds it already, from before its commit to after it).
    const UpdateClaim claim(aside);
    bool readable = true;
    const QList<OldFilesAside::Move> earlier = OldFilesAside::readRecord(aside, &readable).moves;
    // Moves a commit tried before recorded here must stay recorded with the new ones.
    if (!readable) {
        result.problem = tr("Could not read the record of the update's changes in %1.").arg(aside);
        return result;
    }
    qsizetype replacing = 0;
    for (const Step& step : std::as_const(plan.steps))
        replacing += step.kind == Step::Kind::Replace ? 1 : 0;
    const QStringList asideNames = freeAsideNames(aside, earlier, inTheWay.size() + replacing);
    // What the update takes out is named first, then each step in its order. Only what stands in a new entry's way
    // (TakenOut::Entry::inTheWay) moves aside, before the steps; the rest stays in place until the update is final:
    // a file that goes then needs no move out of the way, nor any back.
    QList<OldFilesAside::Move> moves;
    moves.reserve(inTheWay.size() + goes.size() + plan.steps.size());
    qsizetype named = 0;
    for (const QString& path : inTheWay)
        moves.append({path, aside + '/' + asideNames.at(named++), EntryPrint::nothing()});
    const qsizetype setAside = moves.size();
    for (const QString& path : goes)
        moves.append({path, QString(), EntryPrint::nothing()});
    const qsizetype takenOut = moves.size();
    for (const Step& step : std::as_const(plan.steps)) {
        const QString target = destination + '/' + step.relative;
        moves.append(
            {target, step.kind == Step::Kind::Replace ? aside + '/' + asideNames.at(named++) : QString(), step.put});
    }
    // Recorded before the first write, so that a run that stops half-way is undone at the next start; the staged
    // data that no sync put on disk yet goes with it, so that only names are left to wait for.
    if (!QDir().mkpath(aside) || !recordBesideData(aside, {instance, earlier + moves}, unsynced, sync)) {
        // A record that names none of this commit's moves done has nothing to undo of them.
        if (earlier.isEmpty())
            OldFilesAside::dropRecord(aside);
        else
            OldFilesAside::writeRecord(aside, {instance, earlier});
        result.problem = tr("Could not record the update's changes in %1.").arg(aside);
        return result;
    }

    QList<OldFilesAside::Move> done;
    // For each of `done`, the staged entry renamed into its place; empty for a copy, or where nothing was placed.
    QStringList renamedFrom;
    Written written;
    QString failure;
    // The moves go by path, and the record's wait may have been long: a folder on their way made a link meanwhile
    // would lead them out of the instance.
    QStringList targets;
    targets.reserve(moves.size());
    for (const OldFilesAside::Move& move : std::as_const(moves))
        targets << move.original;
    QString blocked;
    if (!OldFilesAside::waysClear(targets, instance, &blocked))
        failure = tr("a folder on the way to %1 changed while the update was recorded")
                      .arg(QDir(instance).relativeFilePath(blocked));
    for (qsizetype i = 0; i < setAside && failure.isEmpty(); ++i) {
        const OldFilesAside::Move& move = moves.at(i);
        if (OldFilesAside::moveEntry(move.original, move.aside)) {
            done.append(move);
            renamedFrom.append(QString());
        } else {
            failure = tr("%1 could not be taken out").arg(QDir(instance).relativeFilePath(move.original));
        }
    }
    for (qsizetype i = 0; i < plan.steps.size() && failure.isEmpty(); ++i) {
        const Step& step = plan.steps.at(i);
        const OldFilesAside::Move& move = moves.at(takenOut + i);
        const fs::path source = from / FS::toStdPath(step.relative);
        const fs::path target = FS::toStdPath(move.original);
        error.clear();
        Placement placement;
        if (step.kind == Step::Kind::Replace) {
            if (OldFilesAside::moveEntry(move.original, move.aside)) {
                done.append(move);
                renamedFrom.append(QString());
                placement = place(source, target, false, written, error);
                if (placement.renamed)
                    renamedFrom.last() = FS::fromStdPath(source);
                // What took the free place meanwhile is not the update's: its undo leaves it, and the old file
                // aside.
                if (!placement.entered)
                    done.last().put = EntryPrint::nothing();
            } else {
                error = std::make_error_code(std::errc::io_error);
            }
        } else {
            placement = place(source, target, step.kind == Step::Kind::AddFolder, written, error);
            if (placement.entered) {
                done.append(move);
                renamedFrom.append(placement.renamed ? FS::fromStdPath(source) : QString());
            }
        }
        if (placement.entered)
            written.folders.insert(FS::fromStdPath(target.parent_path()));
        if (!placement.whole)
            failure = step.relative + ": " + FS::systemErrorText(error);
    }

    // The record turns final with the new names, in one wait: a run that ends meanwhile is finished at the next
    // start where all the update put stands, and undone where anything does not, from the replaced files, all
    // still aside, and those taken out, all still in place (once this returns, the caller removes those taken out,
    // then the record beside the replaced ones: OldFilesAside::finishCommit). No file system is trusted to keep the
    // order of names by itself, and a copy's size may reach the disk before its data: the copies go to disk first.
    bool stillFinal = false;
    if (failure.isEmpty()) {
        written.folders.insert(QDir::cleanPath(aside));
        // The folders the old files left: a start may finish the update only with them gone.
        for (const OldFilesAside::Move& move : earlier)
            written.folders.insert(QFileInfo(move.original).path());
        for (qsizetype i = 0; i < setAside; ++i)
            written.folders.insert(QFileInfo(moves.at(i).original).path());
        const QStringList folders(written.folders.cbegin(), written.folders.cend());
        const auto onDisk = [&sync](const QStringList& folders, const QStringList& files) {
            return sync ? sync(folders, files) : FS::syncFoldersAndFiles(folders, files, runInPartsOnWorkPool);
        };
        if (!written.copies.isEmpty() && !onDisk({}, written.copies)) {
            failure = tr("its files could not be put on disk");
        } else if (!OldFilesAside::markRecordFinal(aside)) {
            failure = tr("its record in %1 cannot be marked final").arg(aside);
        } else if (onDisk(folders, {})) {
            result.placed = true;
            result.takenOut = OldFilesAside::goingOnceFinal(earlier + moves);
            return result;
        } else {
            failure = tr("its files could not be put on disk");
            // Undone, the update's moves are told by the record that takes them back.
            stillFinal =
                !OldFilesAside::reopenRecord(aside) && !OldFilesAside::writeRecord(aside, {instance, earlier + moves});
        }
    }

    qCritical() << "Could not lay" << staging << "over" << destination << ":" << failure;
    // A record that would finish the update at the next start must not see its replaced files come back: all stays
    // as it is, kept for the player.
    if (stillFinal) {
        OldFilesAside::markKept(aside);
        result.problem =
            tr("Could not put the new version in place (%1), nor put all of the old one back.").arg(failure);
        result.keptIn = aside;
        return result;
    }
    // What could not go back to the staged folder stays in place, with the record that takes it out at the next
    // start; so does what it replaced.
    bool allGivenBack = true;
    QList<OldFilesAside::Move> undone;
    for (qsizetype i = done.size() - 1; i >= 0; --i) {
        if (!renamedFrom.at(i).isEmpty() && !giveBack(done.at(i).original, renamedFrom.at(i))) {
            allGivenBack = false;
            continue;
        }
        undone.prepend(done.at(i));
    }
    const OldFilesAside::PutBack back =
        OldFilesAside::putBack(aside, undone, destination, OldFilesAside::Undo::JustDone);
    // An old file left aside for the player is not back: the record keeps it, and the player hears where.
    if (allGivenBack && back.ok && !back.keep) {
        // The moves an earlier run recorded stay recorded until they are undone too; a record that still names
        // this commit's moves finds nothing of them to undo. It may stop naming them only once the undo is on disk.
        const bool settled = undoOnDisk(destination, done, renamedFrom, aside, back, sync) &&
                             (earlier.isEmpty() ? OldFilesAside::dropRecord(aside)
                                                : OldFilesAside::writeRecord(aside, {instance, earlier}));
        if (settled) {
            result.problem = tr("Could not put the new version in place (%1); the instance is as it was.").arg(failure);
        } else {
            // The record still names this commit's moves: a second one laid over it could not tell them from its own.
            result.keptIn = aside;
            result.problem = tr("Could not put the new version in place (%1); the old version is back, but not yet "
                                "for good: the next start finishes putting it back.")
                                 .arg(failure);
        }
    } else {
        result.problem =
            tr("Could not put the new version in place (%1), nor put all of the old one back.").arg(failure);
        result.keptIn = aside;
    }
    return result;
}
}  // namespace StagedOverlay
