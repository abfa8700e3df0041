#pragma once

#include <QString>
#include <QUrl>

class Task;

namespace PackFiles {

// Pack addresses come from platforms, pack servers and users: only http(s) addresses with a host are
// fetched.
bool isFetchableUrl(const QUrl& url);

// Gives the user read and write access (and entry to folders) to everything below `stagingPath` that an
// extracted pack may have left without it; what cannot be changed becomes a warning of `task`.
void fixPermissions(const QString& stagingPath, Task& task);

}  // namespace PackFiles
