#pragma once

#include <QList>
#include <QString>

#include "instances/ShortcutData.h"

// A shortcut file that went to the recycle bin with its instance.
struct TrashShortcutItem
{
    ShortcutData shortcut;
    QString trashPath;
};

// One trashed instance, kept in memory so the trash can be undone during the same run.
struct TrashHistoryItem
{
    QString id;
    QString rootPath;
    QString trashPath;
    QString groupName;
    QList<TrashShortcutItem> shortcuts;
};
