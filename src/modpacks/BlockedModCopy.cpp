#include "BlockedModCopy.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <system_error>

#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "filesystem/PathUtils.h"
#include "filesystem/StdPath.h"
#include "modpacks/ModpackLogging.h"
#include "modpacks/PackFiles.h"
#include "platform/FileClone.h"
#include "tasks/PoolWork.h"
#include "util/StringUtils.h"

namespace BlockedModCopy {
namespace {
QString text(const char* source)
{
    return QCoreApplication::translate("BlockedModCopy", source);
}
}  // namespace

Copied copySupplied(const QList<BlockedMod>& mods, const QString& gameFolder, PoolReporter& reporter)
{
    Copied copied;
    const int total = int(mods.size());
    int done = 0;
    for (const BlockedMod& mod : mods) {
        if (!mod.matched || mod.localPath.isEmpty() || mod.hash.isEmpty()) {
            qCDebug(modpackLogC) << mod.name << "was not matched to a local file, skipping copy";
            reporter.logWarning(notSuppliedWarning(mod.name));
            continue;
        }
        const QString relative = FS::PathCombine(mod.targetFolder, mod.name);
        // The records were checked before the dialog; the check is repeated on what it hands back, with every
        // link on the way resolved: a link the pack or the player made must not take the copy elsewhere.
        const FS::ConfinedPath destination(gameFolder, relative + (mod.disabled ? ".disabled" : ""),
                                           FS::ConfinedPath::ResolveLinks);
        if (!destination.isValid() || !FS::ConfinedPath::isOneName(mod.name) ||
            !PackFiles::isResourceFolder(mod.targetFolder)) {
            reporter.logWarning(text("One of the files has a path that leads to an arbitrary location (%1). This is a "
                                     "security risk and isn't allowed.")
                                    .arg(relative));
            continue;
        }
        // A link would bring in whatever it leads to, a pipe or a device whatever it gives: only the file itself.
        const QFileInfo source(mod.localPath);
        if (source.isSymLink() || !source.isFile()) {
            reporter.logWarning(notRegularWarning(mod.name, mod.localPath));
            continue;
        }
        reporter.setStatus(text("Copying Blocked Mods (%1 out of %2 are done)").arg(done).arg(total));
        qCDebug(modpackLogC) << "Will try to copy" << mod.localPath << "to" << destination.path();
        FS::ensureFilePathExists(destination.path());
        // A file or link of that name goes first: the copy writes a new file and never through a link.
        QFile::remove(destination.path());
        // Copied even when it is to move: the player's download must outlive an install that fails. The copy
        // refuses a link again, should one have taken the file's place since it was looked at.
        std::error_code error;
        if (Platform::cloneOrCopyRegularFile(mod.localPath, destination.path(), error)) {
            copied.supplied.insert(mod.name);
            copied.written << destination.path();
            if (mod.move)
                copied.toRemove << mod.localPath;
        } else if (error == std::errc::too_many_symbolic_link_levels || error == std::errc::invalid_argument) {
            reporter.logWarning(notRegularWarning(mod.name, mod.localPath));
        } else {
            qCDebug(modpackLogC) << "Copy of" << mod.localPath << "to" << destination.path() << "Failed";
            reporter.logWarning(
                text("Could not copy %1 to %2: %3").arg(mod.localPath, destination.path(), FS::systemErrorText(error)));
        }
        ++done;
        reporter.setProgress(done, total);
    }
    return copied;
}

QString notRegularWarning(const QString& fileName, const QString& path)
{
    return text(
               "The file supplied for the blocked file %1 (%2) is a link or not a regular file, so it was not "
               "copied and %1 is missing from the instance.")
        .arg(fileName, path);
}

QString notSuppliedWarning(const QString& fileName)
{
    return text("The blocked file %1 was not supplied and is missing from the instance.").arg(fileName);
}

bool isUsableDigest(const QString& algorithm, const QString& digest)
{
    const qsizetype length = algorithm == "sha1" ? 40 : algorithm == "md5" ? 32 : -1;
    return digest.size() == length && StringUtils::isHexDigits(digest);
}

QString noDigestWarning(const QString& platform, const QString& fileName, const QString& algorithm)
{
    return text("%1 gives no %2 digest for the blocked file %3, so no local file can be matched to it.")
        .arg(platform, algorithm == "md5" ? QString("MD5") : QString("SHA-1"), fileName);
}

}  // namespace BlockedModCopy
