#pragma once

#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <functional>

class MinecraftInstance;

namespace ModPlatform {
// What the export dialog asks and writes for a platform's pack format. The texts are untranslated; the dialog
// translates them in its own context.
struct PackExportFormat
{
    const char* title = nullptr;
    // The entry of the main window's export menu, in the "MainWindow" context.
    const char* menuEntry = nullptr;
    // The file type's name in the save dialog.
    const char* fileType = nullptr;
    // The suffix added to a name that ends in none of `suffixes`; the first of the save dialog's patterns.
    QString suffix;
    QStringList suffixes;
    // The pack's version may not be empty.
    bool needsVersion = false;
    // A summary, or the author and a recommended memory.
    bool asksSummary = false;
    bool asksAuthorAndMemory = false;
    // Shown instead of the dialog for an instance on a snapshot, which the format cannot hold; none: snapshots
    // export. Untranslated, in the "InstanceActions" context.
    const char* snapshotRefusal = nullptr;
};

// What the user chose in the export dialog.
struct PackExportRequest
{
    QString name;
    QString version;
    QString summary;
    QString author;
    bool optionalFiles = true;
    // Not owned; the export ends with nothing written when it goes.
    MinecraftInstance* instance = nullptr;
    QString output;
    // True: leave the file out of the pack.
    std::function<bool(const QFileInfo&)> filter;
    // MiB; 0: none.
    int recommendedRAM = 0;
    // Files hashed at once.
    int concurrentTasks = 10;
};
}  // namespace ModPlatform
