#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "modpacks/BlockedMod.h"

// The look through the player's folders for the files of blocked records: listings and stats for a thread
// of their own, handed back as values.
namespace BlockedModScan {

// The records' names as files may carry them: the same name in any case, or loosely equal (case and the
// separators "-+._" do not count).
class Names
{
public:
    Names() = default;
    explicit Names(const QList<BlockedMod>& mods);
    bool isCandidate(const QString& fileName) const;
    // The loose form of a name.
    static QString looseKey(const QString& name);

private:
    QSet<QString> m_names;
    QSet<QString> m_keys;
};

struct Request
{
    // Searched without their subfolders.
    QStringList flatFolders;
    // Searched with every subfolder.
    QStringList trees;
    // Taken whatever their names.
    QStringList droppedFiles;
    // Files the records hold already: the scan tells which of them went.
    QStringList matchedPaths;
    Names names;
};

// A file that may be one of the records, as it was when seen.
struct Candidate
{
    QString path;
    qint64 size = 0;
    QDateTime modified;
};

struct Result
{
    QList<Candidate> candidates;
    // Of the matched paths, those that are no file any more.
    QStringList vanished;
    // Files of a record's name that are links or no regular files: never taken, since a copy would bring in
    // what they lead to or give.
    QStringList refused;
    // Every folder searched, canonical, each once: what to watch.
    QStringList folders;
    // The asked folders and trees that could not be read.
    QStringList unreadable;
};

// On the pool: lists the folders and stats the candidates only. A folder reached twice through links is
// searched once.
Result scan(const Request& request);

}  // namespace BlockedModScan
