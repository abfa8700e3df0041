#include "StagedOverlay.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QRandomGenerator>
#include <filesystem>
#include <system_error>

#include "filesystem/FileIO.h"
#include "filesystem/StdPath.h"
#include "instances/OldFilesAside.h"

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

// Walks the staged folder against the instance without writing: every entry is added, replaced or a clash.
void planFolder(const fs::path& staging,
                const fs::path& destination,
                const QString& relative,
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
        const fs::file_status there = fs::symlink_status(destination / FS::toStdPath(path), ignored);
        if (fs::is_directory(source)) {
            if (!isEntry(there))
                plan.steps.append({Step::Kind::AddFolder, path});
            else if (fs::is_symlink(there))
                // Replaced, the instance would stop showing what the link leads to; written through, the update
                // would change a folder outside the instance.
                plan.clashes << tr("%1 is a link where the new version has a folder").arg(path);
            else if (!fs::is_directory(there))
                plan.clashes << tr("%1 is a file where the new version has a folder").arg(path);
            else
                planFolder(staging, destination, path, plan, error);
        } else if (!isEntry(there)) {
            plan.steps.append({Step::Kind::AddFile, path});
        } else if (fs::is_directory(there)) {
            // What the folder holds is not the new version's to drop.
            plan.clashes << tr("%1 is a folder where the new version has a file").arg(path);
        } else {
            // A file or a link is replaced as an entry: what a link leads to never changes.
            plan.steps.append({Step::Kind::Replace, path});
        }
        if (error)
            return;
    }
}

// A copy of the staged file or link beside `to`, ready to be renamed into place.
bool copyBeside(const fs::path& from, const fs::path& to, fs::path& incoming, std::error_code& error)
{
    incoming = to;
    incoming += "." + QString::number(QRandomGenerator::global()->generate64(), 36).toStdString();
    if (fs::is_symlink(fs::symlink_status(from, error)))
        fs::copy_symlink(from, incoming, error);
    else if (!error)
        fs::copy_file(from, incoming, error);
    if (error) {
        std::error_code ignored;
        fs::remove(incoming, ignored);
        return false;
    }
    return true;
}

bool placeNew(const fs::path& from, const fs::path& to, std::error_code& error)
{
    fs::path incoming;
    if (!copyBeside(from, to, incoming, error))
        return false;
    fs::rename(incoming, to, error);
    if (error) {
        std::error_code ignored;
        fs::remove(incoming, ignored);
        return false;
    }
    return true;
}
}  // namespace

namespace StagedOverlay {
Result apply(const QString& staging, const QString& destination, const QString& aside)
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
    Plan plan;
    planFolder(from, to, QString(), plan, error);
    if (error) {
        result.problem = tr("Could not read the new version in %1: %2").arg(staging, FS::systemErrorText(error));
        return result;
    }
    if (!plan.clashes.isEmpty()) {
        result.clash = true;
        result.problem = tr("The instance has files in the new version's way:\n%1").arg(plan.clashes.join('\n'));
        return result;
    }

    bool readable = true;
    const QList<OldFilesAside::Move> earlier = OldFilesAside::readRecord(aside, &readable);
    // The old files' moves must stay recorded with the new ones.
    if (!readable) {
        result.problem = tr("Could not read the record of the update's changes in %1.").arg(aside);
        return result;
    }
    QList<OldFilesAside::Move> moves;
    moves.reserve(plan.steps.size());
    int replaced = 0;
    for (const Step& step : std::as_const(plan.steps)) {
        const QString target = destination + '/' + step.relative;
        moves.append(
            {target, step.kind == Step::Kind::Replace ? aside + "/c" + QString::number(replaced++) : QString()});
    }
    // Recorded before the first write, so that a run that stops half-way is undone at the next start.
    if (!QDir().mkpath(aside) || !OldFilesAside::writeRecord(aside, earlier + moves)) {
        result.problem = tr("Could not record the update's changes in %1.").arg(aside);
        return result;
    }

    QList<OldFilesAside::Move> done;
    QString failure;
    for (qsizetype i = 0; i < plan.steps.size() && failure.isEmpty(); ++i) {
        const Step& step = plan.steps.at(i);
        const OldFilesAside::Move& move = moves.at(i);
        const fs::path source = from / FS::toStdPath(step.relative);
        const fs::path target = FS::toStdPath(move.original);
        bool ok = false;
        switch (step.kind) {
            case Step::Kind::AddFolder:
                // Made here, so all of it is the update's to take away again.
                if (!fs::create_directory(target, error)) {
                    if (!error)
                        error = std::make_error_code(std::errc::file_exists);
                    break;
                }
                done.append(move);
                fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
                ok = !error;
                break;
            case Step::Kind::AddFile:
                ok = placeNew(source, target, error);
                if (ok)
                    done.append(move);
                break;
            case Step::Kind::Replace:
                if (!OldFilesAside::moveEntry(move.original, move.aside)) {
                    error = std::make_error_code(std::errc::io_error);
                    break;
                }
                done.append(move);
                ok = placeNew(source, target, error);
                break;
        }
        if (!ok)
            failure = step.relative + ": " + FS::systemErrorText(error);
    }

    // The new files are on disk before the record that could take them back goes; while it stays, the next start
    // would undo the update, so an update whose record cannot go is undone now.
    if (failure.isEmpty()) {
        FS::syncFileSystemOf(destination);
        if (OldFilesAside::dropRecord(aside)) {
            result.placed = true;
            return result;
        }
        failure = tr("its record in %1 cannot be removed").arg(aside);
    }

    qCritical() << "Could not lay" << staging << "over" << destination << ":" << failure;
    if (OldFilesAside::putBack(done)) {
        // The old files set aside before stay recorded until they are back too.
        if (earlier.isEmpty())
            OldFilesAside::dropRecord(aside);
        else
            OldFilesAside::writeRecord(aside, earlier);
        result.problem = tr("Could not put the new version in place (%1); the instance is as it was.").arg(failure);
    } else {
        result.problem =
            tr("Could not put the new version in place (%1), nor put all of the old one back.").arg(failure);
        result.keptIn = aside;
    }
    return result;
}
}  // namespace StagedOverlay
