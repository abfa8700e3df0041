#pragma once

#include <QByteArray>
#include <optional>

class QNetworkReply;

namespace Quillmere {
// Stops a reply as soon as more than `limit` body bytes have arrived, so an oversized answer never sits in
// memory whole.
void capReply(QNetworkReply* reply, qint64 limit);
// The body of a finished capped reply, or nothing when it held more than `limit` bytes.
std::optional<QByteArray> cappedBody(QNetworkReply* reply, qint64 limit);
}  // namespace Quillmere
