#pragma once

#include <QByteArray>

class QNetworkRequest;
class QNetworkReply;

namespace Net {
// Sees every step of a transfer alongside its sink; answering false vetoes the transfer.
class Validator
{
public:
    Validator() = default;
    virtual ~Validator() = default;
    Q_DISABLE_COPY_MOVE(Validator)

    virtual bool init(QNetworkRequest& request) = 0;
    virtual bool write(QByteArray& data) = 0;
    virtual bool abort() = 0;
    virtual bool validate(QNetworkReply& reply) = 0;
};
}  // namespace Net
