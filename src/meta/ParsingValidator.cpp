/*
 * Buffers the body across write() calls and parses it into the entity at validate(), where an
 * Exception becomes a logged warning and a false result. The entity is a plain pointer, so it must
 * outlive the validator.
 */
#include "ParsingValidator.h"

#include <QDebug>

#include "meta/BaseEntity.h"
#include "util/Json.h"

namespace Meta {
ParsingValidator::ParsingValidator(BaseEntity* entity) : m_entity(entity) {}

ParsingValidator::~ParsingValidator() = default;

bool ParsingValidator::init(QNetworkRequest&)
{
    m_data.clear();
    return true;
}

bool ParsingValidator::write(QByteArray& data)
{
    m_data.append(data);
    return true;
}

bool ParsingValidator::abort()
{
    m_data.clear();
    return true;
}

bool ParsingValidator::validate(QNetworkReply&)
{
    const QString what = m_entity->localFilename();
    try {
        m_entity->parse(Json::requireObject(Json::requireDocument(m_data, what), what));
    } catch (const Exception& e) {
        qWarning() << "Unable to parse response:" << e.cause();
        return false;
    }
    return true;
}
}  // namespace Meta
