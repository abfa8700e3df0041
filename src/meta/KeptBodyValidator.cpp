/*
 * Gathers the chunks of a transfer in m_data and moves them into the shared m_kept only at
 * validate(). Both init() and abort() empty the two, so a restarted transfer never mixes bodies.
 */
#include "KeptBodyValidator.h"

#include <utility>

namespace Meta {
KeptBodyValidator::KeptBodyValidator(Kept kept) : m_kept(std::move(kept)) {}

KeptBodyValidator::~KeptBodyValidator() = default;

bool KeptBodyValidator::init(QNetworkRequest&)
{
    m_data.clear();
    m_kept->reset();
    return true;
}

bool KeptBodyValidator::write(QByteArray& data)
{
    m_data.append(data);
    return true;
}

bool KeptBodyValidator::abort()
{
    m_data.clear();
    m_kept->reset();
    return true;
}

bool KeptBodyValidator::validate(QNetworkReply&)
{
    *m_kept = std::exchange(m_data, {});
    return true;
}
}  // namespace Meta
