#pragma once

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <stop_token>

// The walk of a game folder that starts a pack export. It reads the whole folder, so the exports run it on
// the pool.
namespace PackFileWalk {
struct Found
{
    // False when the folder could not be searched.
    bool searched = false;
    QList<QFileInfo> files;
    // Links left out because they point out of the folder, relative to it.
    QStringList leavingLinks;
};

// `exclude` runs on the calling thread; true leaves a file (or a whole folder) out. Once `stop` is asked the
// walk leaves everything else out and ends early; its answer is then partial.
Found collect(const QString& gameRoot,
              const std::function<bool(const QFileInfo&)>& exclude,
              const std::stop_token& stop = {});
}  // namespace PackFileWalk
