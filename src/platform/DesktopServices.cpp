#include "DesktopServices.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QProcess>

namespace DesktopServices {
bool openPath(const QFileInfo& path, bool ensureFolderPathExists)
{
    qDebug() << "Opening path" << path;
    if (ensureFolderPathExists && !path.exists())
        QDir().mkpath(path.absoluteFilePath());
    return openUrl(QUrl::fromLocalFile(path.absoluteFilePath()));
}

bool openPath(const QString& path, bool ensureFolderPathExists)
{
    return openPath(QFileInfo(path), ensureFolderPathExists);
}

bool openUrl(const QUrl& url)
{
    qDebug() << "Opening URL" << url.toString();
    return QDesktopServices::openUrl(url);
}

bool run(const QString& program, const QStringList& args, const QString& workingDirectory, qint64* pid)
{
    qDebug() << "Running" << program << "with args" << args.join(' ');
    return QProcess::startDetached(program, args, workingDirectory, pid);
}

bool isFlatpak()
{
    return false;
}

bool isSnap()
{
    return false;
}
}  // namespace DesktopServices
