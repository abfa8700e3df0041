#pragma once

#include "filesystem/FileTreeModel.h"
#include "tasks/GuardedPoolRun.h"

// The export dialogs' trees list their folders on the work pool.
inline FileTreeModel::ListOffThread fileTreeListingOnPool()
{
    return [](QObject* model, std::function<QList<FileTreeModel::Entry>()> list,
              std::function<void(const QList<FileTreeModel::Entry>&)> landed) {
        runOnPoolFor(model, std::move(list), std::move(landed));
    };
}
