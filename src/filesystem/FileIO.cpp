#include "FileIO.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "filesystem/StagedFile.h"
#include "filesystem/TSaveFile.h"
#include "platform/FileFacts.h"
#include "util/MainThreadCheck.h"
#include "util/StringUtils.h"

namespace FS {
namespace {
// What a batch of files to sync holds: the bytes, and one open file of each file system they are on. A look at
// each file is all a sync of its whole file system needs; only when each file syncs on its own is each set on its
// way to the disk first, so the waits that follow find less to do.
class FileSurvey
{
public:
    // False when there is no file at `path`.
    bool take(const QString& path)
    {
        const std::optional<Platform::FileFacts> facts = Platform::fileFacts(path);
        if (!facts || facts->kind != Platform::FileFacts::Kind::Regular)
            return false;
        m_bytes += facts->size;
        m_everyFileSystemKnown = m_everyFileSystemKnown && facts->fileSystem != 0;
        if (!m_fileSystems.contains(facts->fileSystem)) {
            auto file = std::make_unique<QFile>(path);
            if (!file->open(QIODevice::ReadOnly))
                return false;
            m_fileSystems.emplace(facts->fileSystem, std::move(file));
        }
        return true;
    }

    // False when there is no folder at `path`. Its file system is synced through it when no file is on it.
    bool takeFolder(const QString& path)
    {
        const std::optional<Platform::FileFacts> facts = Platform::fileFacts(path);
        if (!facts || facts->kind != Platform::FileFacts::Kind::Directory)
            return false;
        m_everyFileSystemKnown = m_everyFileSystemKnown && facts->fileSystem != 0;
        m_folderFileSystems.try_emplace(facts->fileSystem, path);
        return true;
    }

    // Takes in what `other` looked at.
    void merge(FileSurvey&& other)
    {
        m_bytes += other.m_bytes;
        m_everyFileSystemKnown = m_everyFileSystemKnown && other.m_everyFileSystemKnown;
        m_fileSystems.merge(other.m_fileSystems);
        m_folderFileSystems.merge(other.m_folderFileSystems);
    }

    // One sync of each file system puts the files' data and names on disk in one wait, where each file's own
    // sync pays a flush of the disk (and on a journal a commit) of its own; worth it only while little of other
    // writers waits with them. True when it did so for `entries` files and folders.
    bool syncWholeFileSystems(qsizetype entries, std::optional<qint64> unwritten) const
    {
        // What the process's own staged files hold is no other writer's either.
        const qint64 ownBytes = m_bytes + StagedFile::unsyncedBytes();
        if (entries < 2 || !m_everyFileSystemKnown || !StagedBatch::syncWholeFileSystem(entries, ownBytes, unwritten))
            return false;
        const bool filesSynced = std::all_of(m_fileSystems.cbegin(), m_fileSystems.cend(), [](const auto& fileSystem) {
            return Platform::syncFileSystemOf(fileSystem.second->handle());
        });
        return filesSynced &&
               std::all_of(m_folderFileSystems.cbegin(), m_folderFileSystems.cend(), [this](const auto& fileSystem) {
                   return m_fileSystems.contains(fileSystem.first) || Platform::syncFileSystemOf(fileSystem.second);
               });
    }

private:
    qint64 m_bytes = 0;
    std::map<quint64, std::unique_ptr<QFile>> m_fileSystems;
    std::map<quint64, QString> m_folderFileSystems;
    bool m_everyFileSystemKnown = true;
};

// Has `survey` take each of `paths` (takeFolder when `folders`), in parts side by side when `sideBySide` is given:
// a copied tree is thousands of looks at the disk. Says for each whether it was there.
std::vector<char> surveyAll(FileSurvey& survey,
                            const QStringList& paths,
                            bool folders,
                            const StagedBatch::SideBySide& sideBySide)
{
    constexpr qsizetype pathsPerPart = 256;
    const qsizetype parts = sideBySide ? (paths.size() + pathsPerPart - 1) / pathsPerPart : 1;
    const auto take = [folders](FileSurvey& into, const QString& path) {
        return folders ? into.takeFolder(path) : into.take(path);
    };
    std::vector<char> there(std::size_t(paths.size()), 0);
    if (parts <= 1) {
        for (qsizetype i = 0; i < paths.size(); ++i)
            there[std::size_t(i)] = take(survey, paths[i]);
    } else {
        std::vector<FileSurvey> surveys(static_cast<std::size_t>(parts));
        sideBySide(parts, [&](qsizetype part) {
            const qsizetype end = std::min(paths.size(), (part + 1) * pathsPerPart);
            for (qsizetype i = part * pathsPerPart; i < end; ++i)
                there[std::size_t(i)] = take(surveys[std::size_t(part)], paths[i]);
        });
        for (FileSurvey& part : surveys)
            survey.merge(std::move(part));
    }
    return there;
}

// A read this small is one cached page or a few; anything larger is the window's wait on a busy disk.
constexpr qint64 g_smallReadLimit = 64 * 1024;

void checkRead(qint64 size)
{
    if (size > g_smallReadLimit)
        MainThreadCheck::warnIfMain("a read of a file");
}

void writeThroughSaveFile(const QString& path, const QByteArray& data)
{
    MainThreadCheck::warnIfMain("a synced write of a file");
    TSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileSystemException("Couldn't open " + path + " for writing: " + file.errorString());
    if (file.write(data) != data.size())
        throw FileSystemException("Error writing data to " + path + ": " + file.errorString());
    if (!file.commit())
        throw FileSystemException("Error while committing data to " + path + ": " + file.errorString());
}

// Before the files sync one by one: each is set on its way to the disk, so they are written together and the
// syncs after the first find little left to wait for.
void startWritingEach(const QStringList& paths)
{
    for (const QString& path : paths) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            Platform::startWritingData(file.handle());
    }
}

// The data of each of `files` and the names in each of `folders`, one by one, in parts side by side when
// `sideBySide` is given. A file gone since has nothing left to vouch for.
bool syncEach(const QStringList& files, const QStringList& folders, const StagedBatch::SideBySide& sideBySide)
{
    const qsizetype fileCount = files.size();
    const std::vector<bool> synced = StagedBatch::syncSideBySide(
        fileCount + folders.size(),
        [&](qsizetype i) {
            if (i >= fileCount) {
                const QString& folder = folders[i - fileCount];
                if (!QFileInfo(folder).isDir() || Platform::syncFolder(folder))
                    return true;
                qWarning() << "Could not put the names in" << folder << "on disk";
                return false;
            }
            QFile file(files[i]);
            if (!file.open(QIODevice::ReadOnly) || Platform::syncFileData(file.handle()))
                return true;
            qWarning() << "Could not put" << files[i] << "on disk";
            return false;
        },
        sideBySide);
    return std::all_of(synced.cbegin(), synced.cend(), [](bool ok) { return ok; });
}
}  // namespace

QByteArray read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemException("Unable to open " + path + " for reading: " + file.errorString());
    const qint64 size = file.size();
    checkRead(size);
    QByteArray data(size, Qt::Uninitialized);
    const qint64 got = file.read(data.data(), size);
    if (got != size)
        throw FileSystemException("Error reading data from " + path + ": " + file.errorString());
    return data;
}

QByteArray readAtMost(const QString& path, qint64 maxSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemException("Unable to open " + path + " for reading: " + file.errorString());
    const qint64 size = file.size();
    if (size > maxSize)
        throw FileSystemException(tooLargeText(path, maxSize));
    checkRead(size);
    // A byte more than its size shows a file that grew meanwhile; it is read on, a byte past the bound at most.
    QByteArray data = file.read(size + 1);
    if (data.size() > size)
        data += file.read(maxSize + 1 - data.size());
    if (file.error() != QFileDevice::NoError)
        throw FileSystemException("Error reading data from " + path + ": " + file.errorString());
    if (data.size() > maxSize)
        throw FileSystemException(tooLargeText(path, maxSize));
    return data;
}

QString tooLargeText(const QString& what, qint64 maxSize)
{
    return QCoreApplication::translate("FS", "%1 is larger than %2")
        .arg(what, StringUtils::humanReadableFileSize(double(maxSize)));
}

void write(const QString& path, const QByteArray& data)
{
    ensureExists(QFileInfo(path).dir());
    writeThroughSaveFile(path, data);
}

void appendSafe(const QString& path, const QByteArray& data)
{
    ensureExists(QFileInfo(path).dir());
    QByteArray content;
    try {
        content = read(path);
    } catch (const FileSystemException&) {
        content.clear();
    }
    content.append(data);
    writeThroughSaveFile(path, content);
}

void append(const QString& path, const QByteArray& data)
{
    ensureExists(QFileInfo(path).dir());
    QFile file(path);
    if (!file.open(QIODevice::Append))
        throw FileSystemException("Couldn't open " + path + " for writing: " + file.errorString());
    if (file.write(data) != data.size())
        throw FileSystemException("Error writing data to " + path + ": " + file.errorString());
}

void ensureExists(const QDir& folder)
{
    if (!QDir().mkpath(folder.absolutePath()))
        throw FileSystemException("Unable to create folder " + folder.dirName() + " (" + folder.absolutePath() + ")");
}

bool ensureFilePathExists(const QString& path)
{
    MainThreadCheck::warnIfMain("making the folder of a file");
    const QString parent = QFileInfo(path).absolutePath();
    return QDir().mkpath(parent);
}

bool ensureFolderPathExists(const QFileInfo& info)
{
    MainThreadCheck::warnIfMain("making a folder");
    if (info.exists())
        return true;
    return QDir().mkpath(info.absoluteFilePath());
}

bool ensureFolderPathExists(const QString& path)
{
    return ensureFolderPathExists(QFileInfo(path));
}

bool updateTimestamp(const QString& path)
{
    return Platform::touchFile(path);
}

bool syncFileSystemOf(const QString& path)
{
    MainThreadCheck::warnIfMain("a sync of a whole file system");
    return Platform::syncFileSystemOf(path);
}

bool syncFolder(const QString& path)
{
    MainThreadCheck::warnIfMain("a sync of a folder");
    return Platform::syncFolder(path);
}

bool syncFiles(const QStringList& paths, const StagedBatch::SideBySide& sideBySide)
{
    return syncFiles(paths, Platform::unwrittenFileData(), sideBySide);
}

bool syncFiles(const QStringList& paths, std::optional<qint64> unwritten, const StagedBatch::SideBySide& sideBySide)
{
    MainThreadCheck::warnIfMain("a sync of files");
    QStringList named;
    for (const QString& path : paths)
        if (!path.endsWith('/'))
            named.append(path);
    QStringList files;
    FileSurvey survey;
    bool allThere = true;
    const std::vector<char> there = surveyAll(survey, named, false, sideBySide);
    for (qsizetype i = 0; i < named.size(); ++i) {
        if (!there[std::size_t(i)]) {
            qWarning() << "Could not put" << named[i] << "on disk";
            allThere = false;
            continue;
        }
        files.append(named[i]);
    }
    if (survey.syncWholeFileSystems(files.size(), unwritten))
        return allThere;
    startWritingEach(files);
    const std::vector<bool> synced = StagedBatch::syncSideBySide(
        files.size(),
        [&files](qsizetype i) {
            QFile file(files[i]);
            if (file.open(QIODevice::ReadOnly) && Platform::syncFileData(file.handle()))
                return true;
            qWarning() << "Could not put" << files[i] << "on disk";
            return false;
        },
        sideBySide);
    return allThere && std::all_of(synced.cbegin(), synced.cend(), [](bool ok) { return ok; });
}

bool syncFilesThatExist(const QStringList& paths, const StagedBatch::SideBySide& sideBySide)
{
    return syncFilesThatExist(paths, Platform::unwrittenFileData(), sideBySide);
}

bool syncFilesThatExist(const QStringList& paths,
                        std::optional<qint64> unwritten,
                        const StagedBatch::SideBySide& sideBySide)
{
    MainThreadCheck::warnIfMain("a sync of files");
    QStringList files;
    QSet<QString> folders;
    FileSurvey survey;
    const std::vector<char> there = surveyAll(survey, paths, false, sideBySide);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (!there[std::size_t(i)])
            continue;
        files.append(paths[i]);
        folders.insert(QFileInfo(paths[i]).absolutePath());
    }
    if (survey.syncWholeFileSystems(files.size(), unwritten))
        return true;
    startWritingEach(files);
    // New files' names live in their folders, which wait beside the files.
    return syncEach(files, QStringList(folders.cbegin(), folders.cend()), sideBySide);
}

bool syncFoldersAndFiles(const QStringList& folders,
                         const QStringList& files,
                         const StagedBatch::SideBySide& sideBySide)
{
    return syncFoldersAndFiles(folders, files, Platform::unwrittenFileData(), sideBySide);
}

bool syncFoldersAndFiles(const QStringList& folders,
                         const QStringList& files,
                         std::optional<qint64> unwritten,
                         const StagedBatch::SideBySide& sideBySide)
{
    MainThreadCheck::warnIfMain("a sync of folders");
    FileSurvey survey;
    QStringList presentFiles;
    QStringList presentFolders;
    bool allThere = true;
    const std::vector<char> filesThere = surveyAll(survey, files, false, sideBySide);
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (filesThere[std::size_t(i)]) {
            presentFiles.append(files[i]);
        } else {
            qWarning() << "Could not put" << files[i] << "on disk";
            allThere = false;
        }
    }
    const std::vector<char> foldersThere = surveyAll(survey, folders, true, sideBySide);
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (foldersThere[std::size_t(i)]) {
            presentFolders.append(folders[i]);
        } else {
            qWarning() << "Could not put the names in" << folders[i] << "on disk";
            allThere = false;
        }
    }
    if (survey.syncWholeFileSystems(presentFiles.size() + presentFolders.size(), unwritten))
        return allThere;
    startWritingEach(presentFiles);
    return syncEach(presentFiles, presentFolders, sideBySide) && allThere;
}
}  // namespace FS
