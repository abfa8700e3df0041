#include "OldFilesAside.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "filesystem/StdPath.h"

namespace fs = std::filesystem;

namespace {
// Whether no folder between `base` and `path` is a link: through one, the file is not the instance's own.
bool reachedWithoutLinks(const QString& base, const QString& path)
{
    const QStringList parts = QDir(base).relativeFilePath(path).split('/');
    fs::path folder = FS::toStdPath(base);
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        folder /= FS::toStdPath(parts.at(i));
        std::error_code error;
        if (fs::is_symlink(fs::symlink_status(folder, error)) || error)
            return false;
    }
    return true;
}

// Moves a file or a link itself: a rename, else (across file systems) a copy of the file or of the link and the
// removal of the original. A link in the way at `to` is replaced, never written through.
bool moveEntry(const fs::path& from, const fs::path& to)
{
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
}  // namespace

namespace OldFilesAside {
Outcome setAside(const QList<OldFile>& files, const QString& aside)
{
    Outcome outcome;
    if (aside.isEmpty() || !QDir().mkpath(aside)) {
        qCritical() << "Cannot make the folder" << aside << "for the old files";
        outcome.ok = false;
        return outcome;
    }
    for (const OldFile& file : files) {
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
        if (!reachedWithoutLinks(file.base, file.path)) {
            qWarning() << "Not removing" << file.path << "because a folder on its way is a link";
            continue;
        }
        const QString target = aside + '/' + QString::number(outcome.moved.size());
        if (!moveEntry(path, FS::toStdPath(target))) {
            qCritical() << "Could not remove" << file.path;
            putBack(outcome.moved);
            outcome.moved.clear();
            outcome.ok = false;
            return outcome;
        }
        outcome.moved.append({file.path, target});
    }
    return outcome;
}

bool putBack(const QList<Move>& moved)
{
    bool ok = true;
    for (auto it = moved.crbegin(); it != moved.crend(); ++it) {
        QDir().mkpath(QFileInfo(it->original).absolutePath());
        if (!moveEntry(FS::toStdPath(it->aside), FS::toStdPath(it->original))) {
            qCritical() << "Could not put" << it->original << "back from" << it->aside;
            ok = false;
        }
    }
    return ok;
}
}  // namespace OldFilesAside
