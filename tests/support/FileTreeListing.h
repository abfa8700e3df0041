#pragma once

#include <QDir>
#include <QTest>

#include "filesystem/FileTreeModel.h"

// Lists the folders of `model` down to `path` one after another, each within a bounded wait, and gives the
// entry's index: invalid when it is not there.
inline QModelIndex listedIndex(FileTreeModel& model, const QString& path)
{
    const QString relative = QDir(model.rootPath()).relativeFilePath(path);
    QModelIndex at;
    QString walked = model.rootPath();
    for (const QString& name : relative.split('/')) {
        if (model.canFetchMore(at))
            model.fetchMore(at);
        if (!QTest::qWaitFor([&] { return model.isListed(at); }, 5000))
            return {};
        walked += '/' + name;
        at = model.index(walked);
        if (!at.isValid())
            return {};
    }
    return at;
}
