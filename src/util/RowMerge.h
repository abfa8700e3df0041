#pragma once

#include <QHash>
#include <QList>

// Brings a list's rows from `before` to `after`, told apart by their keys, as removals, insertions and changes
// in place instead of a reset: views keep their selection, current row and scroll position while rows come and
// go. The rows both lists hold must stand in the same order in both, and no key may be there twice; else nothing
// is done and the answer is false, for the caller to reset.
// `remove(first, last)` drops rows first..last; `insert(row, from, to)` puts after[from..to] at `row`;
// `change(row, from)` makes `row` after[from].
template <typename Key, typename Remove, typename Insert, typename Change>
bool mergeRows(const QList<Key>& before, const QList<Key>& after, Remove remove, Insert insert, Change change)
{
    QHash<Key, qsizetype> positionAfter;
    positionAfter.reserve(after.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
        if (positionAfter.contains(after.at(i)))
            return false;
        positionAfter.insert(after.at(i), i);
    }
    QList<bool> stays(before.size(), false);
    qsizetype lastKept = -1;
    {
        QHash<Key, bool> seen;
        for (qsizetype row = 0; row < before.size(); ++row) {
            if (seen.contains(before.at(row)))
                return false;
            seen.insert(before.at(row), true);
            const auto found = positionAfter.constFind(before.at(row));
            if (found == positionAfter.cend())
                continue;
            if (*found < lastKept)
                return false;
            lastKept = *found;
            stays[row] = true;
        }
    }
    // From the end, so the rows still to be looked at keep their numbers.
    for (qsizetype row = before.size() - 1; row >= 0;) {
        if (stays.at(row)) {
            --row;
            continue;
        }
        const qsizetype last = row;
        while (row >= 0 && !stays.at(row))
            --row;
        remove(int(row + 1), int(last));
    }
    QList<Key> kept;
    for (qsizetype row = 0; row < before.size(); ++row) {
        if (stays.at(row))
            kept.append(before.at(row));
    }
    qsizetype row = 0;
    qsizetype next = 0;
    for (qsizetype from = 0; from < after.size();) {
        if (next < kept.size() && after.at(from) == kept.at(next)) {
            change(int(row), int(from));
            ++row;
            ++next;
            ++from;
            continue;
        }
        const qsizetype first = from;
        while (from < after.size() && !(next < kept.size() && after.at(from) == kept.at(next)))
            ++from;
        insert(int(row), int(first), int(from - 1));
        row += from - first;
    }
    return true;
}
