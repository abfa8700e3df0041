#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace PackFiles {

// Pack addresses come from platforms, pack servers and users: only http(s) addresses with a host are
// fetched.
bool isFetchableUrl(const QUrl& url);

// The download cache's name for a pack archive fetched from `url`: the whole address tells two packs apart,
// the query and the port included, so two addresses never share a cached file.
QString cacheKeyOf(const QUrl& url);

// Gives the user read and write access (and entry to folders) to everything below `stagingPath` that an
// extracted pack may have left without it. Answers a warning for each path it could not change. It touches
// every file of the pack, so callers run it on the pool.
QStringList fixPermissions(const QString& stagingPath);

}  // namespace PackFiles
