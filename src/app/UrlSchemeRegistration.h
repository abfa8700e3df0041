#pragma once

#include <QByteArray>
#include <QString>

// The launcher's desktop entry, as installed, made to start `programPath`; empty when the path cannot stand
// in an entry.
QByteArray launcherDesktopEntry(const QString& programPath);

// Makes the desktop hand the launcher's URL scheme to this program when no working program takes it (a first
// start, or the registered copy was moved or removed); a scheme that another working copy holds stays its
// own. Whether the scheme now opens this program.
bool claimUrlScheme(const QString& programPath);
