#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <stop_token>

// What a file was when it was read (hashed, parsed): enough to tell later that it changed, without reading it.
struct FileFacts
{
    QString path;
    // Invalid when nothing was read: nothing can have changed then.
    QDateTime modified;
    qint64 size = 0;

    // The file went, or its time or (unless a folder) its size differ. A stat: never on the GUI thread.
    bool changedOnDisk() const;
};

// Per file, in order, whether it changed on disk: a stat each, never on the GUI thread.
QList<bool> changedOnDisk(const QList<FileFacts>& files, const std::stop_token& stop = {});
