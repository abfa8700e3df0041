#pragma once

#include <QByteArray>

#include "net/Validator.h"

namespace Meta {
class BaseEntity;

// Parses a downloaded body into its entity before the cache keeps the file, so a body that does not parse
// is never stored.
class ParsingValidator : public Net::Validator
{
public:
    explicit ParsingValidator(BaseEntity* entity);
    ~ParsingValidator() override;

    bool init(QNetworkRequest& request) override;
    bool write(QByteArray& data) override;
    bool abort() override;
    bool validate(QNetworkReply& reply) override;

private:
    QByteArray m_data;
    BaseEntity* m_entity;
};
}  // namespace Meta
