#pragma once

#include <QString>
#include <QStringList>

// Reads desktop entries back the way a desktop does, for shortcut tests.
namespace DesktopEntryReader {
// The raw value of `key` in the file, or an empty text.
QString value(const QString& path, const QString& key);
// The Exec value split into the program and its arguments: string escapes first, then quoting.
QStringList execArguments(const QString& execValue);
}  // namespace DesktopEntryReader
