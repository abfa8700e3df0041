#pragma once

#include <QList>
#include <QString>

// Takes the files of an instance's older pack version out of the way of the newer one and, when the update
// does not go through, puts them back. Links are moved as links: what they point at is never touched.
namespace OldFilesAside {
// A file or link of the older version: `path` lies below `base`, the folder the version's list names it from.
struct OldFile
{
    QString base;
    QString path;
};

// Where a file went, so that it can come back.
struct Move
{
    QString original;
    QString aside;
};

struct Outcome
{
    // False when a file could not move; whatever had moved is back by then.
    bool ok = true;
    QList<Move> moved;
};

// Moves each file or link of `files` into the folder `aside` (made here). Paths that are gone, folders, and
// files reached through a link on the way below their base are left where they are.
Outcome setAside(const QList<OldFile>& files, const QString& aside);
// Puts the moved files back, last first, replacing what took their place; false when any stays away.
bool putBack(const QList<Move>& moved);
}  // namespace OldFilesAside
