#include "CappedReply.h"

#include <QNetworkReply>

#include "filesystem/BoundedRead.h"

namespace Quillmere {
namespace {
constexpr const char* oversizeProperty = "quillmereOversize";
}

void capReply(QNetworkReply* reply, qint64 limit)
{
    // One byte over the limit is enough to tell an oversized body.
    reply->setReadBufferSize(limit + 1);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, limit] {
        if (reply->bytesAvailable() > limit && reply->isRunning()) {
            reply->setProperty(oversizeProperty, true);
            reply->abort();
        }
    });
}

std::optional<QByteArray> cappedBody(QNetworkReply* reply, qint64 limit)
{
    if (reply->property(oversizeProperty).toBool())
        return std::nullopt;
    // An aborted reply is closed and has nothing to read.
    if (!reply->isOpen())
        return QByteArray();
    QByteArray body = FS::readUpTo(*reply, limit + 1);
    if (body.size() > limit)
        return std::nullopt;
    return body;
}
}  // namespace Quillmere
