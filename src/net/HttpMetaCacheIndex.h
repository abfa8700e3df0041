#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The download cache's index file as plain values: the GUI thread copies its entries cheaply, and the pool
// turns them into the file's JSON, which for a cache of many thousands of files takes a while.
namespace HttpMetaCacheIndex {
struct Record
{
    QString base;
    QString path;
    QString md5sum;
    QString etag;
    qint64 localChangedTimestamp = 0;
    QString remoteChangedTimestamp;
    bool eternal = false;
    qint64 currentAge = 0;
    qint64 maxAge = 0;
};

// The index file's bytes; off the GUI thread.
QByteArray document(const QList<Record>& records);
}  // namespace HttpMetaCacheIndex
