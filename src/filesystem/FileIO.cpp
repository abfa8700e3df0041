#include "FileIO.h"

#include <QDebug>
#include <QFile>
#include <QStringList>

#include "filesystem/TSaveFile.h"
#include "platform/FileFacts.h"

namespace FS {
namespace {
void writeThroughSaveFile(const QString& path, const QByteArray& data)
{
    TSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileSystemException("Couldn't open " + path + " for writing: " + file.errorString());
    if (file.write(data) != data.size())
        throw FileSystemException("Error writing data to " + path + ": " + file.errorString());
    if (!file.commit())
        throw FileSystemException("Error while committing data to " + path + ": " + file.errorString());
}
}  // namespace

QByteArray read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemException("Unable to open " + path + " for reading: " + file.errorString());
    const qint64 size = file.size();
    QByteArray data(size, Qt::Uninitialized);
    const qint64 got = file.read(data.data(), size);
    if (got != size)
        throw FileSystemException("Error reading data from " + path + ": " + file.errorString());
    return data;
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
    const QString parent = QFileInfo(path).absolutePath();
    return QDir().mkpath(parent);
}

bool ensureFolderPathExists(const QFileInfo& info)
{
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
    return Platform::syncFileSystemOf(path);
}

bool syncFolder(const QString& path)
{
    return Platform::syncFolder(path);
}

bool syncFiles(const QStringList& paths)
{
    bool synced = true;
    for (const QString& path : paths) {
        if (path.endsWith('/'))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !Platform::syncFileData(file.handle())) {
            qWarning() << "Could not put" << path << "on disk";
            synced = false;
        }
    }
    return synced;
}
}  // namespace FS
