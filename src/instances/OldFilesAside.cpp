#include "OldFilesAside.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <filesystem>
#include <system_error>

#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/FileSystemException.h"
#include "filesystem/PathUtils.h"
#include "filesystem/StdPath.h"

namespace fs = std::filesystem;

namespace {
const QString recordName = QStringLiteral("moves.json");
// A record names every file of an update at most: far below this.
constexpr qint64 maxRecordBytes = 64 * 1024 * 1024;

// Whether no folder between `root` and `path` is a link.
bool reachedWithoutLinks(const QString& root, const QString& path)
{
    const QString relative = QDir(root).relativeFilePath(path);
    if (relative.startsWith("../") || QDir::isAbsolutePath(relative))
        return false;
    const QStringList parts = relative.split('/');
    fs::path folder = FS::toStdPath(root);
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        folder /= FS::toStdPath(parts.at(i));
        std::error_code error;
        if (fs::is_symlink(fs::symlink_status(folder, error)) || error)
            return false;
    }
    return true;
}

bool entryExists(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    return fs::exists(status) || fs::is_symlink(status);
}

// What an update added at `path` goes: a file or a link as itself, a folder it made with what it holds.
bool removeAdded(const QString& path)
{
    const fs::path target = FS::toStdPath(path);
    std::error_code error;
    fs::remove_all(target, error);
    if (error) {
        qCritical() << "Could not remove" << path << "that the update added:" << FS::systemErrorText(error);
        return false;
    }
    return true;
}

bool moveBack(const OldFilesAside::Move& move)
{
    const fs::path aside = FS::toStdPath(move.aside);
    const fs::path original = FS::toStdPath(move.original);
    // Put back already, or never moved.
    if (!entryExists(aside))
        return true;
    std::error_code error;
    const fs::file_status there = fs::symlink_status(original, error);
    if (fs::is_directory(there) && !fs::is_directory(fs::symlink_status(aside, error))) {
        qCritical() << "Could not put" << move.original << "back from" << move.aside << "- a folder took its place";
        return false;
    }
    QDir().mkpath(QFileInfo(move.original).absolutePath());
    if (!OldFilesAside::moveEntry(move.aside, move.original)) {
        qCritical() << "Could not put" << move.original << "back from" << move.aside;
        return false;
    }
    return true;
}
}  // namespace

namespace OldFilesAside {
bool moveEntry(const QString& fromPath, const QString& toPath)
{
    const fs::path from = FS::toStdPath(fromPath);
    const fs::path to = FS::toStdPath(toPath);
    std::error_code error;
    fs::rename(from, to, error);
    if (!error)
        return true;
    if (error != std::errc::cross_device_link)
        return false;
    const fs::file_status source = fs::symlink_status(from, error);
    if (error)
        return false;
    if (fs::is_symlink(fs::symlink_status(to, error)))
        fs::remove(to, error);
    if (fs::is_symlink(source))
        fs::copy_symlink(from, to, error);
    else
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    return !error && fs::remove(from, error) && !error;
}

Outcome setAside(const QList<OldFile>& files, const QString& aside)
{
    Outcome outcome;
    if (aside.isEmpty() || !QDir().mkpath(aside)) {
        qCritical() << "Cannot make the folder" << aside << "for the old files";
        outcome.ok = false;
        return outcome;
    }
    QList<Move> planned;
    QSet<QString> seen;
    for (const OldFile& file : files) {
        if (seen.contains(file.path))
            continue;
        seen.insert(file.path);
        const fs::path path = FS::toStdPath(file.path);
        std::error_code error;
        const fs::file_status status = fs::symlink_status(path, error);
        if (!fs::exists(status) && !fs::is_symlink(status))
            continue;
        // Only files and links: a pack's file list must never take a whole folder tree with it.
        if (fs::is_directory(status)) {
            qWarning() << "Not removing" << file.path << "because it is a folder";
            continue;
        }
        if (!reachedWithoutLinks(file.root, file.path)) {
            qWarning() << "Not removing" << file.path << "because a folder on its way is a link";
            continue;
        }
        planned.append({file.path, aside + '/' + QString::number(planned.size())});
    }
    if (planned.isEmpty())
        return outcome;
    // Recorded before a file moves, so that a run that stops half-way is undone at the next start.
    if (!writeRecord(aside, planned)) {
        outcome.ok = false;
        return outcome;
    }
    for (const Move& move : std::as_const(planned)) {
        if (!moveEntry(move.original, move.aside)) {
            qCritical() << "Could not remove" << move.original;
            // The record stays while anything is still away.
            if (putBack(outcome.moved))
                dropRecord(aside);
            outcome.moved.clear();
            outcome.ok = false;
            return outcome;
        }
        outcome.moved.append(move);
    }
    return outcome;
}

bool putBack(const QList<Move>& moved)
{
    bool ok = true;
    for (auto it = moved.crbegin(); it != moved.crend(); ++it) {
        if (it->aside.isEmpty())
            ok = removeAdded(it->original) && ok;
        else
            ok = moveBack(*it) && ok;
    }
    return ok;
}

bool writeRecord(const QString& aside, const QList<Move>& moves)
{
    QJsonArray entries;
    for (const Move& move : moves) {
        QJsonObject entry{{"original", move.original}};
        if (!move.aside.isEmpty())
            entry.insert("aside", QFileInfo(move.aside).fileName());
        entries.append(entry);
    }
    const QJsonObject record{{"formatVersion", 1}, {"moves", entries}};
    try {
        FS::write(FS::PathCombine(aside, recordName), QJsonDocument(record).toJson(QJsonDocument::Compact));
    } catch (const FS::FileSystemException& e) {
        qCritical() << "Could not record the moves of the update in" << aside << ":" << e.cause();
        return false;
    }
    return true;
}

QList<Move> readRecord(const QString& aside, bool* readable)
{
    if (readable)
        *readable = true;
    const QString path = FS::PathCombine(aside, recordName);
    if (!QFileInfo::exists(path))
        return {};
    QList<Move> moves;
    try {
        const QJsonDocument document = QJsonDocument::fromJson(FS::readAtMost(path, maxRecordBytes));
        const QJsonObject root = document.object();
        if (root.value("formatVersion").toInt() != 1 || !root.value("moves").isArray())
            throw FS::FileSystemException(path + " is no record of moves");
        for (const QJsonValue& value : root.value("moves").toArray()) {
            const QString original = value.toObject().value("original").toString();
            const QString asideName = value.toObject().value("aside").toString();
            if (original.isEmpty() || !QDir::isAbsolutePath(original) ||
                (!asideName.isEmpty() && (!FS::ConfinedPath::isOneName(asideName) || asideName == recordName)))
                throw FS::FileSystemException(path + " names a move it cannot hold");
            moves.append({QDir::cleanPath(original), asideName.isEmpty() ? QString() : aside + '/' + asideName});
        }
    } catch (const FS::FileSystemException& e) {
        qCritical() << "Cannot read the record of an update's moves:" << e.cause();
        if (readable)
            *readable = false;
        return {};
    }
    return moves;
}

bool dropRecord(const QString& aside)
{
    const QString path = FS::PathCombine(aside, recordName);
    if (!QFileInfo::exists(path))
        return true;
    if (!QFile::remove(path)) {
        qCritical() << "Could not remove the record" << path;
        return false;
    }
    FS::syncFolder(aside);
    return true;
}

void recover(const QString& keptRoot, const QString& instancesFolder)
{
    const QDir root(keptRoot);
    if (!root.exists())
        return;
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks)) {
        const QString aside = root.filePath(name);
        bool readable = true;
        const QList<Move> moves = readRecord(aside, &readable);
        if (!readable) {
            qCritical() << "Keeping" << aside << "as it is: its record cannot be read";
            continue;
        }
        // An added entry is never an instance's folder itself: a record that says so is no update's.
        bool below = true;
        for (const Move& move : moves) {
            below = below && FS::ConfinedPath::isBelow(instancesFolder, move.original) &&
                    (!move.aside.isEmpty() || QDir(instancesFolder).relativeFilePath(move.original).contains('/'));
        }
        if (!below) {
            qCritical() << "Keeping" << aside << "as it is: its record names files outside" << instancesFolder;
            continue;
        }
        if (!moves.isEmpty()) {
            qWarning() << "Undoing an update that ended half-way, from" << aside;
            if (!putBack(moves) || !dropRecord(aside)) {
                qCritical() << "Some files of an earlier update are still kept in" << aside;
                continue;
            }
        }
        FS::deletePath(aside);
    }
}
}  // namespace OldFilesAside
