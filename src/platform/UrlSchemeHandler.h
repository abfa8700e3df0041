#pragma once

#include <QString>

namespace Platform {
// Whether the desktop opens addresses of the scheme with this very program: the default handler that the
// freedesktop MIME associations name for "x-scheme-handler/<scheme>" is a desktop entry whose command starts
// `programPath`. An entry that starts another copy of the program counts as not registered.
bool isSchemeHandlerRegistered(const QString& scheme, const QString& programPath);
}  // namespace Platform
