#include "OldFilesRecord.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileSystemException.h"
#include "filesystem/PathUtils.h"
#include "filesystem/StdPath.h"
#include "instances/EntryPrint.h"
#include "instances/UpdateClaim.h"
#include "instances/UpdateFaults.h"
#include "tasks/PoolWork.h"

namespace {
// Each record is written whole under a new name, "moves.<generation>.json", and renamed "moves.<generation>.final"
// once final; the one of the highest generation stands, an open one before a final one of its own. The names
// without a generation are those of records older launchers left.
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

// A record's name: which generation it holds, and whether it is final.
struct Slot
{
    QString name;
    qint64 generation = 0;
    bool final = false;
};

// The generations a record's name can tell.
constexpr qint64 lastGeneration = 999'999'999'999'999'999;

std::optional<Slot> slotOf(const QString& name)
{
    if (name == recordName || name == finalName)
        return Slot{name, 0, name == finalName};
    static const QRegularExpression pattern(QStringLiteral("^moves\\.([1-9][0-9]{0,17})\\.(json|final)$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    return Slot{name, match.captured(1).toLongLong(), match.captured(2) == QLatin1String("final")};
}

QString slotName(qint64 generation, bool final)
{
    return QStringLiteral("moves.%1.%2").arg(generation).arg(final ? QStringLiteral("final") : QStringLiteral("json"));
}

// The records in `aside`, the one that stands first: the highest generation, an open one before a final one.
QList<Slot> slotsIn(const QString& aside)
{
    QList<Slot> records;
    // Whatever stands under a record's name counts, a folder or a link too: nothing else may be taken for the record.
    for (const QString& name : QDir(aside).entryList(
             {QStringLiteral("moves.*")}, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (const std::optional<Slot> slot = slotOf(name))
            records.append(*slot);
    }
    std::sort(records.begin(), records.end(), [](const Slot& a, const Slot& b) {
        return a.generation != b.generation ? a.generation > b.generation : !a.final && b.final;
    });
    return records;
}

// Empty, only zero bytes, or a beginning that never ends as a document does: a record whose name reached the disk
// before all its data, which no move ever relied on. A record that was on disk whole always reads as one.
bool isCutShort(const QByteArray& bytes)
{
    if (bytes.count('\0') == bytes.size())
        return true;
    QJsonParseError error{};
    QJsonDocument::fromJson(bytes, &error);
    return error.error != QJsonParseError::NoError;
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
bool goesOnceFinal(const Move& move)
{
    return move.aside.isEmpty() && EntryPrint::isNothing(move.put);
}

QStringList goingOnceFinal(const QList<Move>& moves)
{
    QHash<QString, qsizetype> last;
    for (qsizetype i = 0; i < moves.size(); ++i)
        last.insert(moves.at(i).original, i);
    QStringList paths;
    for (qsizetype i = 0; i < moves.size(); ++i)
        if (goesOnceFinal(moves.at(i)) && last.value(moves.at(i).original) == i)
            paths << moves.at(i).original;
    return paths;
}

bool isRecordName(const QString& name)
{
    return slotOf(name).has_value() || name == droppedName || name == keptName || name == UpdateClaim::fileName;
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

// Writes `record` under the name of generation `generation`, where nothing stands: its data and name go to disk in
// one wait, since a record cut short before that wait ended is passed over for the one before it, and no move
// relies on it before the wait ends.
bool writeNewRecord(const QString& aside, const Record& record, qint64 generation)
{
    const QString path = FS::PathCombine(aside, slotName(generation, false));
    const QByteArray bytes = recordBytes(record);
    QFile file(path);
    if (!QDir().mkpath(aside) || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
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
}  // namespace

bool writeRecord(const QString& aside, const Record& record)
{
    if (!mayRecordIn(aside))
        return false;
    const QList<Slot> before = slotsIn(aside);
    if (!before.isEmpty() && before.first().generation >= lastGeneration) {
        qCritical() << "Cannot record the moves of the update in" << aside << ": its records count no further";
        return false;
    }
    if (!writeNewRecord(aside, record, before.isEmpty() ? 1 : before.first().generation + 1))
        return false;
    // Passed over now, the records before it go without a wait of their own: their removal reaches the disk with
    // the folder's next sync, before any of the new record's moves is final.
    for (const Slot& slot : before)
        QFile::remove(FS::PathCombine(aside, slot.name));
    return true;
}

namespace {
Record recordFrom(const QByteArray& bytes, const QString& path, const QString& aside, bool final, bool* readable)
{
    Record record;
    record.final = final;
    try {
        const QJsonObject root = QJsonDocument::fromJson(bytes).object();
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

}  // namespace

namespace {
// Only what a record of `record` set aside, or the folder's own files: the moves of a record passed over above it
// never began.
bool holdsOnlyWhatItNames(const QString& aside, const Record& record)
{
    QSet<QString> named;
    for (const Move& move : record.moves)
        named.insert(QFileInfo(move.aside).fileName());
    const QStringList names =
        QDir(aside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    return std::all_of(names.cbegin(), names.cend(),
                       [&](const QString& name) { return isRecordName(name) || named.contains(name); });
}

struct Standing
{
    QList<Slot> records;
    // Which of `records` stands; -1 when none does.
    qsizetype index = -1;
    Record record;
    bool readable = true;
    // Every record there is cut short: the first one never reached the disk whole.
    bool allCutShort = false;
};

// The record that stands in `aside`: the highest generation that is whole, an open one before a final one, with
// the records cut short above it passed over.
Standing standingIn(const QString& aside, QList<Slot> records)
{
    Standing standing;
    standing.records = std::move(records);
    for (qsizetype i = 0; i < standing.records.size(); ++i) {
        const Slot& slot = standing.records.at(i);
        const QString path = FS::PathCombine(aside, slot.name);
        QByteArray bytes;
        try {
            const QFileInfo info(path);
            if (info.isSymLink() || !info.isFile())
                throw FS::FileSystemException(path + " is no file");
            bytes = FS::readAtMost(path, maxRecordBytes);
        } catch (const FS::FileSystemException& e) {
            qCritical() << "Cannot read the record of an update's moves:" << e.cause();
            standing.readable = false;
            return standing;
        }
        if (isCutShort(bytes))
            continue;
        standing.record = recordFrom(bytes, path, aside, slot.final, &standing.readable);
        if (standing.readable && i > 0 && !holdsOnlyWhatItNames(aside, standing.record)) {
            qCritical() << "Cannot read the record of an update's moves in" << aside
                        << ": one cut short stands above it beside entries it does not name";
            standing.readable = false;
        }
        if (standing.readable)
            standing.index = i;
        else
            standing.record = {};
        return standing;
    }
    standing.allCutShort = !standing.records.isEmpty();
    standing.readable = !standing.allCutShort;
    return standing;
}

// Which of `records` (slotsIn) stands: the one record there is needs no reading.
qsizetype standingIndex(const QString& aside, const QList<Slot>& records)
{
    return records.size() == 1 ? 0 : standingIn(aside, records).index;
}
}  // namespace

bool isCutShortFirstRecord(const QString& aside)
{
    // Every move waits for a record that is whole on disk: beside records that are all cut short, none began.
    return standingIn(aside, slotsIn(aside)).allCutShort && holdsOnlyWhatItNames(aside, {});
}

bool dropRecordsCutShort(const QString& aside)
{
    const QList<Slot> records = slotsIn(aside);
    const qsizetype standing = standingIndex(aside, records);
    if (standing <= 0)
        return true;
    for (qsizetype i = 0; i < standing; ++i) {
        const QString path = FS::PathCombine(aside, records.at(i).name);
        if (!UpdateFaults::allows(UpdateFaults::Step::DropRecord, path) || !QFile::remove(path)) {
            qCritical() << "Could not remove the record" << path << ", cut short";
            return false;
        }
    }
    return namesOnDisk(FS::PathCombine(aside, records.at(standing).name));
}

bool markRecordFinal(const QString& aside)
{
    const QList<Slot> records = slotsIn(aside);
    if (const qsizetype standing = standingIndex(aside, records); standing >= 0 && !records.at(standing).final) {
        const Slot& open = records.at(standing);
        const QString path = FS::PathCombine(aside, open.name);
        const QString final =
            FS::PathCombine(aside, open.generation == 0 ? finalName : slotName(open.generation, true));
        if (UpdateFaults::allows(UpdateFaults::Step::DropRecord, path) && renameRecord(path, final))
            return true;
    }
    qCritical() << "Could not mark the record in" << aside << "final";
    return false;
}

bool reopenRecord(const QString& aside)
{
    const QList<Slot> records = slotsIn(aside);
    if (const qsizetype standing = standingIndex(aside, records); standing >= 0 && records.at(standing).final) {
        const Slot& final = records.at(standing);
        const QString path = FS::PathCombine(aside, final.name);
        const QString open =
            FS::PathCombine(aside, final.generation == 0 ? recordName : slotName(final.generation, false));
        if (UpdateFaults::allows(UpdateFaults::Step::Move, path) && renameRecord(path, open) && namesOnDisk(open))
            return true;
    }
    qCritical() << "Could not open the final record in" << aside << "again";
    return false;
}

Record readRecord(const QString& aside, bool* readable)
{
    if (readable)
        *readable = true;
    if (isMarked(FS::PathCombine(aside, droppedName)))
        return {};
    Standing standing = standingIn(aside, slotsIn(aside));
    if (readable)
        *readable = standing.readable;
    return std::move(standing.record);
}

bool dropRecord(const QString& aside)
{
    // The record that stands goes last, each record on disk gone before the next: a record passed over must never
    // stand again (a final record beside an open one is what a commit that failed left).
    const QList<Slot> found = slotsIn(aside);
    const qsizetype standing = standingIndex(aside, found);
    QList<Slot> records;
    for (qsizetype i = found.size() - 1; i >= 0; --i)
        if (i != standing)
            records.append(found.at(i));
    if (standing >= 0)
        records.append(found.at(standing));
    for (auto slot = records.cbegin(); slot != records.cend(); ++slot) {
        const QString path = FS::PathCombine(aside, slot->name);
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
