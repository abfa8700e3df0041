#include "ServerListMerge.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace ServerListMerge {
namespace {
// The player's changes of one server, made on the disk's version of it.
Server withChanges(const Server& before, const Server& after, Server onDisk)
{
    if (after.name != before.name)
        onDisk.name = after.name;
    if (after.address != before.address)
        onDisk.address = after.address;
    if (after.acceptsTextures != before.acceptsTextures)
        onDisk.acceptsTextures = after.acceptsTextures;
    if (after.icon != before.icon)
        onDisk.icon = after.icon;
    onDisk.onlinePlayers = after.onlinePlayers;
    return onDisk;
}
}  // namespace

QList<Row> merge(const QList<Row>& saved, const QList<Row>& edited, const QList<Row>& theirs)
{
    QHash<QString, QList<qsizetype>> theirsByAddress;
    for (qsizetype at = 0; at < theirs.size(); ++at)
        theirsByAddress[theirs.at(at).server.address].append(at);
    QHash<quint64, const Server*> savedByKey;
    QHash<quint64, qsizetype> theirsOfSaved;
    QHash<qsizetype, quint64> savedOfTheirs;
    for (const Row& row : saved) {
        savedByKey.insert(row.key, &row.server);
        QList<qsizetype>& candidates = theirsByAddress[row.server.address];
        if (candidates.isEmpty())
            continue;
        theirsOfSaved.insert(row.key, candidates.takeFirst());
        savedOfTheirs.insert(theirsOfSaved.value(row.key), row.key);
    }

    // A server added on disk follows the nearest server before it that is still in the player's list.
    QSet<quint64> editedKeys;
    for (const Row& row : edited)
        editedKeys.insert(row.key);
    QHash<quint64, QList<qsizetype>> addedAfter;
    QList<qsizetype> addedFirst;
    std::optional<quint64> anchor;
    for (qsizetype at = 0; at < theirs.size(); ++at) {
        const auto match = savedOfTheirs.constFind(at);
        if (match == savedOfTheirs.cend()) {
            if (anchor)
                addedAfter[*anchor].append(at);
            else
                addedFirst.append(at);
        } else if (editedKeys.contains(*match)) {
            anchor = *match;
        }
    }

    QList<Row> merged;
    merged.reserve(edited.size() + addedFirst.size());
    for (const qsizetype at : addedFirst)
        merged.append(theirs.at(at));
    for (const Row& row : edited) {
        const Server* before = savedByKey.value(row.key);
        if (!before) {
            merged.append(row);
        } else if (const auto match = theirsOfSaved.constFind(row.key); match != theirsOfSaved.cend()) {
            const Row& onDisk = theirs.at(*match);
            merged.append(Row{onDisk.key, withChanges(*before, row.server, onDisk.server)});
        } else if (!row.server.sameSettings(*before)) {
            merged.append(row);
        }
        for (const qsizetype at : addedAfter.value(row.key))
            merged.append(theirs.at(at));
    }
    return merged;
}
}  // namespace ServerListMerge
