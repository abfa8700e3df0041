/*
 * Turns plain index records into the JSON text of the index file, touching no cache state, so it
 * can run on the pool while the cache goes on changing.
 */
#include "HttpMetaCacheIndex.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "util/Json.h"
#include "util/MainThreadCheck.h"

QByteArray HttpMetaCacheIndex::document(const QList<Record>& records)
{
    MainThreadCheck::warnIfMain("building the download cache index");
    QJsonArray entries;
    for (const Record& record : records) {
        QJsonObject object;
        Json::writeString(object, "base", record.base);
        Json::writeString(object, "path", record.path);
        Json::writeString(object, "md5sum", record.md5sum);
        Json::writeString(object, "etag", record.etag);
        // A double holds whole numbers exactly up to 2^53, far above any present-day time in
        // milliseconds.
        object.insert("last_changed_timestamp", double(record.localChangedTimestamp));
        Json::writeString(object, "remote_changed_timestamp", record.remoteChangedTimestamp);
        // An eternal record carries no ages, so its currentAge and maxAge are not written.
        if (record.eternal) {
            object.insert("eternal", true);
        } else {
            object.insert("current_age", double(record.currentAge));
            object.insert("max_age", double(record.maxAge));
        }
        entries.append(object);
    }
    QJsonObject root;
    // The version is a string, not a number.
    root.insert("version", "1");
    root.insert("entries", entries);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
