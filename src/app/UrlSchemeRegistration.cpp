/*
 * Builds a desktop entry for a program path and registers it for the URL scheme named by the
 * binary name. claimUrlScheme looks before it writes, and is meant to run off the main thread.
 */
#include "UrlSchemeRegistration.h"

#include <QDebug>

#include "LauncherDesktopEntry.h"
#include "base/BuildConfig.h"
#include "filesystem/Shortcuts.h"
#include "platform/UrlSchemeHandler.h"
#include "util/MainThreadCheck.h"

QByteArray launcherDesktopEntry(const QString& programPath)
{
    const QString exec = FS::desktopEntryExec(programPath, {});
    if (exec.isEmpty())
        return {};
    return QString::fromUtf8(launcherDesktopEntryTemplate).replace("@QUILL_DESKTOP_EXEC@", exec).toUtf8();
}

bool claimUrlScheme(const QString& programPath)
{
    MainThreadCheck::warnIfMain("claiming the URL scheme");
    const QString& scheme = BuildConfig.binaryName;
    if (Platform::isSchemeHandlerRegistered(scheme, programPath))
        return true;
    // This program's own registration was ruled out above, so a working handler found here is
    // another one.
    if (Platform::hasWorkingSchemeHandler(scheme))
        return false;
    const QByteArray entry = launcherDesktopEntry(programPath);
    if (entry.isEmpty() || !Platform::registerSchemeHandler(scheme, scheme + ".desktop", entry)) {
        qWarning() << "Could not register the URL scheme" << scheme << "with the desktop";
        return false;
    }
    qInfo() << "Registered the URL scheme" << scheme << "for" << programPath;
    // Asked anew, so the result tells what the desktop now reports and not merely that registering
    // succeeded.
    return Platform::isSchemeHandlerRegistered(scheme, programPath);
}
