/*
 * Looks through the player's folders for files that blocked records may name and returns them as
 * values with size and time. One walk serves the whole scan and remembers the canonical folders it
 * searched and the paths it took, so overlapping folders do not repeat a find. Names decide which
 * files count, except for dropped files, which skip that test. Trees must come before flat
 * folders, because the first visit to a folder settles whether its subfolders are searched.
 */
#include "BlockedModScan.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "util/MainThreadCheck.h"

namespace BlockedModScan {
namespace {
struct Walk
{
    const Request& request;
    Result result;
    QSet<QString> searched;
    QSet<QString> taken;

    void take(const QFileInfo& file)
    {
        const QString path = file.absoluteFilePath();
        if (taken.contains(path))
            return;
        taken.insert(path);
        // isFile() follows links, so a link to a regular file would pass without the first test.
        if (file.isSymLink() || !file.isFile()) {
            result.refused.append(path);
            return;
        }
        result.candidates.append({path, file.size(), file.lastModified()});
    }

    // Answers the canonical folder, or nothing when it was searched before or cannot be read.
    QString enter(const QString& folder, bool asked)
    {
        const QFileInfo info(folder);
        const QString canonical = info.canonicalFilePath();
        if (folder.isEmpty() || !info.isDir() || !info.isReadable() || canonical.isEmpty()) {
            // Only folders the request names are reported; an unreadable subfolder is passed over.
            if (asked)
                result.unreadable.append(folder);
            return {};
        }
        if (searched.contains(canonical))
            return {};
        searched.insert(canonical);
        result.folders.append(canonical);
        return canonical;
    }

    void searchFolder(const QString& folder, bool asked, bool deep)
    {
        const QString canonical = enter(folder, asked);
        if (canonical.isEmpty())
            return;
        QStringList subfolders;
        QDirIterator entries(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        while (entries.hasNext()) {
            entries.next();
            const QFileInfo entry = entries.fileInfo();
            if (entry.isDir()) {
                if (deep)
                    subfolders.append(entry.absoluteFilePath());
            } else if (request.names.isCandidate(entry.fileName())) {
                take(entry);
            }
        }
        // A linked folder counts as a folder here, and a link back to a parent ends in enter(),
        // which knows the canonical path already.
        for (const QString& subfolder : std::as_const(subfolders))
            searchFolder(subfolder, false, true);
    }
};
}  // namespace

Names::Names(const QList<BlockedMod>& mods)
{
    for (const BlockedMod& mod : mods) {
        m_names.insert(mod.name.toLower());
        m_keys.insert(looseKey(mod.name));
    }
}

bool Names::isCandidate(const QString& fileName) const
{
    // Asked for every file of the folders: two look-ups, whatever the number of records.
    return m_names.contains(fileName.toLower()) || m_keys.contains(looseKey(fileName));
}

QString Names::looseKey(const QString& name)
{
    // "My_Mod--1.2.jar" becomes "my mod 1 2 jar": separators turn into spaces, and simplified()
    // joins runs of them.
    QString key = name.toLower();
    for (QChar& c : key) {
        if (c == '-' || c == '+' || c == '.' || c == '_')
            c = ' ';
    }
    return key.simplified();
}

Result scan(const Request& request)
{
    MainThreadCheck::warnIfMain("a search of the downloads folder");
    Walk walk{request, {}, {}, {}};
    for (const QString& path : request.matchedPaths) {
        const QFileInfo file(path);
        if (file.isSymLink() || !file.isFile())
            walk.result.vanished.append(path);
    }
    // Trees first: a folder searched with its subfolders needs no flat search.
    for (const QString& tree : request.trees)
        walk.searchFolder(tree, true, true);
    for (const QString& folder : request.flatFolders)
        walk.searchFolder(folder, true, false);
    for (const QString& path : request.droppedFiles) {
        // exists() is false for a dangling link, so the link test passes it on to be refused; a
        // path with nothing there is dropped silently.
        const QFileInfo file(path);
        if (file.exists() || file.isSymLink())
            walk.take(file);
    }
    return walk.result;
}

}  // namespace BlockedModScan
