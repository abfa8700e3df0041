#pragma once

#include <QList>

#include "servers/Server.h"

// The player's edits of a server list made again on the list that replaced it on disk meanwhile, so
// neither side's changes are lost.
namespace ServerListMerge {
struct Row
{
    // Stays with the server through moves and edits.
    quint64 key;
    Server server;
};

// `saved` is the list as it was on disk before the edits, `edited` the list with them and `theirs` the list
// on disk now, with keys of its own. A server of `theirs` is the one of `saved` with the same address (the
// n-th of an address for the n-th). The player's order, removals, additions and changed settings win; the
// settings the player left alone, the servers added on disk and the other tags of each entry come from
// `theirs`. A server removed on disk stays only when the player changed it.
QList<Row> merge(const QList<Row>& saved, const QList<Row>& edited, const QList<Row>& theirs);
}  // namespace ServerListMerge
