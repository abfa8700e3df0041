/*
 * Describes what stands at a path as a small JSON object, its print, and compares a path with a
 * print made earlier. A print holds the entry's kind with its size, time or link target; a
 * folder's tree is flattened into an "entries" list of relative paths. A file, a link or an empty
 * place is printed again and compared field by field, while a folder is walked once against its
 * recorded list.
 */
#include "EntryPrint.h"

#include <QHash>
#include <QJsonArray>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "filesystem/StdPath.h"

namespace fs = std::filesystem;

namespace {
// Nanoseconds do not fit the doubles of JSON numbers.
QString timeOf(const fs::path& path, std::error_code& error)
{
    // The epoch of this clock is up to the standard library, so the number serves to compare two
    // prints and is no date.
    const fs::file_time_type time = fs::last_write_time(path, error);
    return QString::number(std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count());
}

// A link by its target, a file by its size, a folder by its kind alone; `withTime` adds a file's time.
QJsonObject entryOf(const fs::path& path, const fs::file_status& status, bool withTime, std::error_code& error)
{
    if (fs::is_symlink(status))
        return {{"kind", "link"}, {"target", FS::fromStdPath(fs::read_symlink(path, error))}};
    if (fs::is_directory(status))
        return {{"kind", "folder"}};
    if (!fs::is_regular_file(status))
        return {{"kind", "other"}};
    QJsonObject entry{{"kind", "file"}, {"size", qint64(fs::file_size(path, error))}};
    // A successful time call would clear the error of a failed size and hide it, so it is skipped
    // then.
    if (withTime && !error)
        entry.insert("time", timeOf(path, error));
    return entry;
}

QJsonArray folderEntries(const fs::path& folder, std::error_code& error)
{
    QJsonArray entries;
    // With its default options the iterator does not enter linked folders, so a link back up the
    // tree cannot make the walk endless. Files are told without their times here.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        QJsonObject entry = entryOf(it->path(), it->symlink_status(error), false, error);
        entry.insert("path", FS::fromStdPath(it->path().lexically_relative(folder)));
        entries.append(entry);
    }
    return entries;
}

// `whole` asks for every entry named, each file of its full size.
bool folderMatches(const QJsonArray& named, const fs::path& folder, bool whole)
{
    QHash<QString, QJsonObject> expected;
    for (const QJsonValue& value : named) {
        const QJsonObject entry = value.toObject();
        expected.insert(entry.value("path").toString(), entry);
    }
    std::error_code error;
    const QJsonArray found = folderEntries(folder, error);
    if (error)
        return false;
    for (const QJsonValue& value : found) {
        const QJsonObject entry = value.toObject();
        const auto it = expected.constFind(entry.value("path").toString());
        if (it == expected.constEnd() || it->value("kind").toString() != entry.value("kind").toString() ||
            it->value("target").toString() != entry.value("target").toString())
            return false;
        const qint64 size = entry.value("size").toInteger();
        const qint64 named = it->value("size").toInteger();
        // With 100 bytes named, a file of 40 passes unless `whole` is set; one of 101 fails both
        // ways.
        if (entry.value("kind") == "file" && (whole ? size != named : size > named))
            return false;
    }
    // Each found path was named and differs from the others, so equal counts mean that no named
    // entry is missing.
    return !whole || found.size() == expected.size();
}
}  // namespace

namespace EntryPrint {
QJsonObject nothing()
{
    return {{"kind", "nothing"}};
}

bool isNothing(const QJsonObject& print)
{
    return print.value("kind").toString() == "nothing";
}

QJsonObject of(const QString& path)
{
    const fs::path target = FS::toStdPath(path);
    std::error_code error;
    const fs::file_status status = fs::symlink_status(target, error);
    if (!fs::exists(status) && !fs::is_symlink(status))
        return nothing();
    QJsonObject print = entryOf(target, status, true, error);
    if (fs::is_directory(status) && !error)
        print.insert("entries", folderEntries(target, error));
    if (error)
        return {{"kind", "unreadable"}};
    return print;
}

namespace {
bool matches(const QJsonObject& expected, const QString& path, bool whole)
{
    const QString kind = expected.value("kind").toString();
    // A print of kind "unreadable" or "other" matches nothing, not even a path that would give the
    // same print again.
    if (kind != "nothing" && kind != "file" && kind != "link" && kind != "folder")
        return false;
    if (kind == "folder") {
        // Walked once, against the expected list; a link is no folder.
        const fs::path target = FS::toStdPath(path);
        std::error_code error;
        const fs::file_status status = fs::symlink_status(target, error);
        return !error && fs::is_directory(status) && folderMatches(expected.value("entries").toArray(), target, whole);
    }
    const QJsonObject found = of(path);
    if (found.value("kind") != kind)
        return false;
    // Fields a kind does not have read as 0 or empty on both sides, so a link is told by its
    // target alone and "nothing" by its kind.
    return found.value("size").toInteger() == expected.value("size").toInteger() &&
           found.value("time").toString() == expected.value("time").toString() &&
           found.value("target").toString() == expected.value("target").toString();
}
}  // namespace

bool matches(const QJsonObject& expected, const QString& path)
{
    return matches(expected, path, false);
}

bool isWhole(const QJsonObject& expected, const QString& path)
{
    return matches(expected, path, true);
}
}  // namespace EntryPrint
