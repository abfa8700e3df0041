#pragma once

#include <QByteArray>
#include <memory>
#include <optional>

#include "net/Validator.h"

namespace Meta {
// Keeps a downloaded body whole for its load task, which reads it on the pool once the transfer ended.
// A transfer that brought no body (a "not modified" answer) leaves nothing kept.
class KeptBodyValidator : public Net::Validator
{
public:
    using Kept = std::shared_ptr<std::optional<QByteArray>>;
    explicit KeptBodyValidator(Kept kept);
    ~KeptBodyValidator() override;

    bool init(QNetworkRequest& request) override;
    bool write(QByteArray& data) override;
    bool abort() override;
    bool validate(QNetworkReply& reply) override;

private:
    QByteArray m_data;
    Kept m_kept;
};
}  // namespace Meta
