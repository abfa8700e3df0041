#include "OldFilesRecord.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileSystemException.h"
#include "filesystem/PathUtils.h"
#include "filesystem/StdPath.h"
#include "instances/UpdateClaim.h"
#include "instances/UpdateFaults.h"
#include "tasks/PoolWork.h"

namespace {
const QString recordName = QStringLiteral("moves.json");
const QString finalName = QStringLiteral("moves.final");
// Left where the record itself could not go (a folder that takes new entries but lets none go).
const QString droppedName = QStringLiteral("moves.done");
const QString keptName = QStringLiteral("kept");
constexpr int formatVersion = 2;
// A record names every file of an update at most: far below this.
constexpr qint64 maxRecordBytes = 64 * 1024 * 1024;

// A new, empty file; false when it cannot be made or something stands there already.
bool makeMark(const QString& path)
{
    QFile mark(path);
    return mark.open(QIODevice::WriteOnly | QIODevice::NewOnly) && mark.flush();
}

bool isMarked(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// One change of name, never two: a link and an unlink could reach the disk in either order, leaving no record.
bool renameRecord(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(FS::toStdPath(from), FS::toStdPath(to), error);
    return !error;
}

// Puts the folder's new or removed entry `path` on disk: only then may anything rely on it.
bool namesOnDisk(const QString& path)
{
    return UpdateFaults::allows(UpdateFaults::Step::NamesOnDisk, path) && FS::syncFolder(QFileInfo(path).path());
}
}  // namespace

namespace OldFilesAside {
bool isRecordName(const QString& name)
{
    return name == recordName || name == finalName || name == droppedName || name == keptName ||
           name == UpdateClaim::fileName;
}

namespace {
QByteArray recordBytes(const OldFilesAside::Record& record)
{
    QJsonArray entries;
    for (const Move& move : record.moves) {
        QJsonObject entry{{"original", move.original}};
        if (!move.aside.isEmpty())
            entry.insert("aside", QFileInfo(move.aside).fileName());
        if (!move.put.isEmpty())
            entry.insert("put", move.put);
        entries.append(entry);
    }
    QJsonObject document{{"formatVersion", formatVersion}, {"moves", entries}};
    if (!record.instance.isEmpty())
        document.insert("instance", record.instance);
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

// The folders a record's name hangs on: its own, the kept folder that holds it, and the instances folder, whose
// first update makes the kept folder.
QStringList recordFolders(const QString& aside)
{
    const QString kept = QFileInfo(aside).path();
    return {aside, kept, QFileInfo(kept).path()};
}

// Beside the mark of a record that went, a new one would never be read.
bool mayRecordIn(const QString& aside)
{
    if (!isMarked(FS::PathCombine(aside, droppedName)))
        return true;
    qCritical() << "Cannot record the moves of the update in" << aside << ": an earlier record there could not go";
    return false;
}
}  // namespace

bool writeRecord(const QString& aside, const Record& record)
{
    if (!mayRecordIn(aside))
        return false;
    const QString path = FS::PathCombine(aside, recordName);
    try {
        FS::write(path, recordBytes(record));
    } catch (const FS::FileSystemException& e) {
        qCritical() << "Could not record the moves of the update in" << aside << ":" << e.cause();
        return false;
    }
    // The save syncs the record's data, not its name: the moves that follow must never reach the disk before the
    // record that takes them back, nor the record before the folder that holds it. Both names wait side by side.
    if (!UpdateFaults::allows(UpdateFaults::Step::RecordOnDisk, path) ||
        !FS::syncFoldersAndFiles(recordFolders(aside), {}, runInPartsOnWorkPool)) {
        qCritical() << "Could not put the record of the update's moves in" << aside << "on disk";
        return false;
    }
    // A final record that a failed commit left names no more than this one, which is read before it anyway.
    QFile::remove(FS::PathCombine(aside, finalName));
    return true;
}

bool writeFirstRecord(const QString& aside, const Record& record)
{
    if (!mayRecordIn(aside))
        return false;
    // No record stands to be kept whole: the data need not reach the disk before the name does, only before a move.
    const QString path = FS::PathCombine(aside, recordName);
    const QByteArray bytes = recordBytes(record);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        qCritical() << "Could not record the moves of the update in" << aside << ":" << file.errorString();
        return false;
    }
    // A write refused only when the file closes (a network share) is a record that never was.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        qCritical() << "Could not record the moves of the update in" << aside << ":" << file.errorString();
        file.remove();
        return false;
    }
    if (!UpdateFaults::allows(UpdateFaults::Step::RecordOnDisk, path) ||
        !FS::syncFoldersAndFiles(recordFolders(aside), {path}, runInPartsOnWorkPool)) {
        qCritical() << "Could not put the record of the update's moves in" << aside << "on disk";
        return false;
    }
    return true;
}

bool isCutShortFirstRecord(const QString& aside)
{
    const QFileInfo record(FS::PathCombine(aside, recordName));
    if (record.isSymLink() || !record.isFile())
        return false;
    // Cut short, a file system may have put the record's size on disk but not its data.
    if (record.size() != 0) {
        QByteArray bytes;
        try {
            bytes = FS::readAtMost(record.filePath(), maxRecordBytes);
        } catch (const FS::FileSystemException&) {
            return false;
        }
        if (bytes.size() != record.size() || bytes.count('\0') != bytes.size())
            return false;
    }
    const QStringList names =
        QDir(aside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    return std::all_of(names.cbegin(), names.cend(), [](const QString& name) { return isRecordName(name); });
}

bool markRecordFinal(const QString& aside)
{
    const QString path = FS::PathCombine(aside, recordName);
    if (UpdateFaults::allows(UpdateFaults::Step::DropRecord, path) &&
        renameRecord(path, FS::PathCombine(aside, finalName)))
        return true;
    qCritical() << "Could not mark the record" << path << "final";
    return false;
}

bool reopenRecord(const QString& aside)
{
    const QString path = FS::PathCombine(aside, finalName);
    const QString open = FS::PathCombine(aside, recordName);
    if (UpdateFaults::allows(UpdateFaults::Step::Move, path) && renameRecord(path, open) && namesOnDisk(open))
        return true;
    qCritical() << "Could not open the final record" << path << "again";
    return false;
}

Record readRecord(const QString& aside, bool* readable)
{
    if (readable)
        *readable = true;
    const QString open = FS::PathCombine(aside, recordName);
    const QString closed = FS::PathCombine(aside, finalName);
    const bool final = !QFileInfo::exists(open) && QFileInfo::exists(closed);
    const QString path = final ? closed : open;
    if (!QFileInfo::exists(path) || isMarked(FS::PathCombine(aside, droppedName)))
        return {};
    Record record;
    record.final = final;
    try {
        const QJsonObject root = QJsonDocument::fromJson(FS::readAtMost(path, maxRecordBytes)).object();
        const int version = root.value("formatVersion").toInt();
        if ((version != 1 && version != formatVersion) || !root.value("moves").isArray())
            throw FS::FileSystemException(path + " is no record of moves");
        if (version == formatVersion) {
            const QJsonValue instance = root.value("instance");
            if (!instance.isUndefined() && (!instance.isString() || !QDir::isAbsolutePath(instance.toString())))
                throw FS::FileSystemException(path + " names no instance folder");
            record.instance = QDir::cleanPath(instance.toString());
        }
        for (const QJsonValue& value : root.value("moves").toArray()) {
            const QJsonObject entry = value.toObject();
            const QString original = entry.value("original").toString();
            const QString asideName = entry.value("aside").toString();
            const QJsonValue put = entry.value("put");
            if (original.isEmpty() || !QDir::isAbsolutePath(original) ||
                (!asideName.isEmpty() && (!FS::ConfinedPath::isOneName(asideName) || isRecordName(asideName))) ||
                (!put.isUndefined() && (version == 1 || !put.isObject())))
                throw FS::FileSystemException(path + " names a move it cannot hold");
            record.moves.append(
                {QDir::cleanPath(original), asideName.isEmpty() ? QString() : aside + '/' + asideName, put.toObject()});
        }
    } catch (const FS::FileSystemException& e) {
        qCritical() << "Cannot read the record of an update's moves:" << e.cause();
        if (readable)
            *readable = false;
        return {};
    }
    return record;
}

bool dropRecord(const QString& aside)
{
    // A final record beside an open one is what a commit that failed left: the open one undoes what stands, and
    // goes last.
    for (const QString& name : {finalName, recordName}) {
        const QString path = FS::PathCombine(aside, name);
        if (!QFileInfo::exists(path))
            continue;
        // Gone only once that is on disk: what the record names goes with it, or right after.
        if (!UpdateFaults::allows(UpdateFaults::Step::DropRecord, path)) {
            qCritical() << "Could not remove the record" << path;
            return false;
        }
        if (QFile::remove(path)) {
            if (namesOnDisk(path))
                continue;
            qCritical() << "Could not put the removal of the record" << path << "on disk";
            return false;
        }
        const QString dropped = FS::PathCombine(aside, droppedName);
        if (!makeMark(dropped)) {
            qCritical() << "Could not remove the record" << path;
            return false;
        }
        qWarning() << "Could not remove the record" << path << "- marked as gone instead";
        if (!namesOnDisk(dropped)) {
            qCritical() << "Could not put the mark" << dropped << "on disk";
            return false;
        }
        return true;
    }
    return true;
}

bool markKept(const QString& aside)
{
    // On disk before the record goes: without either, the folder would go at the next start.
    const QString path = FS::PathCombine(aside, keptName);
    if ((isMarked(path) || makeMark(path)) && namesOnDisk(path))
        return true;
    qCritical() << "Could not mark" << aside << "as kept";
    return false;
}

bool isKept(const QString& aside)
{
    return isMarked(FS::PathCombine(aside, keptName));
}
}  // namespace OldFilesAside
