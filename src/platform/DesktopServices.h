#pragma once

#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QObject;

// Opening files, folders and web addresses with the desktop's handlers, and starting programs detached.
// The opens only ask: their look at the disk and the start of the opener run on a pool thread, so the
// window never waits for either. They answer whether the open was asked;
// a start that fails later is told to `failed` on the main thread unless `receiver` went first, and only
// logged without one. `failed` is let go on the main thread too, so it may hold what belongs there.
namespace DesktopServices {
using Failed = std::function<void()>;

bool openPath(const QFileInfo& path,
              bool ensureFolderPathExists = false,
              QObject* receiver = nullptr,
              Failed failed = {});
bool openPath(const QString& path,
              bool ensureFolderPathExists = false,
              QObject* receiver = nullptr,
              Failed failed = {});
bool openUrl(const QUrl& url, QObject* receiver = nullptr, Failed failed = {});
// Opens an existing file with `program`, or with the desktop's handler when `program` is empty; a file that is
// not there fails.
bool openFile(const QString& file, const QString& program, QObject* receiver = nullptr, Failed failed = {});
// Starts at once and answers whether the program started. The arguments go to the program as a list, never
// through a shell.
bool run(const QString& program, const QStringList& args, const QString& workingDirectory = {}, qint64* pid = nullptr);

// Sandboxed packaging is not used for this build.
bool isFlatpak();
bool isSnap();
}  // namespace DesktopServices
