#pragma once

#include <QString>

namespace Platform {
// Whether the desktop opens addresses of the scheme with this very program: the default handler that the
// freedesktop MIME associations name for "x-scheme-handler/<scheme>" is a desktop entry whose command starts
// `programPath`. An entry that starts another copy of the program counts as not registered.
bool isSchemeHandlerRegistered(const QString& scheme, const QString& programPath);

// Whether a default handler of the scheme is named and its desktop entry starts a program that exists.
bool hasWorkingSchemeHandler(const QString& scheme);

// Makes the desktop open addresses of the scheme with `entryText`: writes it as the user's desktop entry
// `desktopId` and names that entry the scheme's default handler in the user's MIME associations, keeping
// every other line of them. False when a file cannot be written.
bool registerSchemeHandler(const QString& scheme, const QString& desktopId, const QByteArray& entryText);
}  // namespace Platform
