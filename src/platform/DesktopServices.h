#pragma once

#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QUrl>

// Opening files, folders and web addresses with the desktop's handlers, and starting programs detached.
namespace DesktopServices {
bool openPath(const QFileInfo& path, bool ensureFolderPathExists = false);
bool openPath(const QString& path, bool ensureFolderPathExists = false);
bool openUrl(const QUrl& url);
// The arguments go to the program as a list, never through a shell.
bool run(const QString& program, const QStringList& args, const QString& workingDirectory = {}, qint64* pid = nullptr);

// Sandboxed packaging is not used for this build.
bool isFlatpak();
bool isSnap();
}  // namespace DesktopServices
