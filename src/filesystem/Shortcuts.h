#pragma once

#include <QString>
#include <QStringList>

// Shortcuts that start a program with arguments, written as freedesktop desktop entries.
namespace FS {
// Joins arguments into one command-line text: each occurrence of wrap becomes escape, and an argument is
// wrapped unless omitWrapping is set and it holds no space, tab or wrap.
QString quoteArgs(const QStringList& args, const QString& wrap, const QString& escape, bool omitWrapping = false);

// The Exec value of a desktop entry for program and args, quoted by the Desktop Entry rules and escaped
// as a desktop-entry string, ready to follow "Exec=".
QString desktopEntryExec(const QString& program, const QStringList& args);

// Writes destination + ".desktop" (on the desktop, named after name, when destination is empty) and
// returns its path, or an empty text on failure.
QString createShortcut(QString destination, QString target, const QStringList& args, QString name, QString icon);
}  // namespace FS
