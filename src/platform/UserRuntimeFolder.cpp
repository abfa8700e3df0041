/*
 * Picks a folder for runtime files that only the current user can enter. XDG_RUNTIME_DIR is taken
 * if it passes the privacy check; otherwise a per-user folder in the temporary folder is made and
 * put through the same check.
 */
#include "UserRuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <cerrno>

namespace Platform {
bool isPrivateUserFolder(const QString& path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // Any group or other bit fails: 0700 passes, 0750 leaves 050 and does not.
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

QString userRuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateUserFolder(runtime))
        return QDir::cleanPath(runtime);

    const QString fallback = QDir::tempPath() + QString("/quillmere-launcher-%1").arg(::getuid());
    const QByteArray encoded = QFile::encodeName(fallback);
    // An existing folder may come from an earlier run; the check below decides whether it can be
    // used.
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
        qWarning() << "Could not create the private runtime folder" << fallback;
        return {};
    }
    if (!isPrivateUserFolder(fallback)) {
        qWarning() << "Refusing the runtime folder" << fallback << "- it is not a private folder of this user";
        return {};
    }
    return fallback;
}
}  // namespace Platform
