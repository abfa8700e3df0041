/*
 * Reads a reply's body by default, and passes each step of a transfer to the validators in list
 * order. A false answer ends the loop at once, so validators further down do not see that step; an
 * empty list answers true.
 */
#include "Sink.h"

#include <QNetworkReply>

namespace Net {
QByteArray Sink::readBody(QNetworkReply& reply)
{
    return reply.readAll();
}

void Sink::addValidator(Validator* validator)
{
    // The pointer must have no other owner, since the shared pointer made here deletes it.
    if (validator)
        m_validators.append(std::shared_ptr<Validator>(validator));
}

bool Sink::initAllValidators(QNetworkRequest& request)
{
    for (const auto& validator : m_validators)
        if (!validator->init(request))
            return false;
    return true;
}

bool Sink::writeAllValidators(QByteArray& data)
{
    for (const auto& validator : m_validators)
        if (!validator->write(data))
            return false;
    return true;
}

bool Sink::finalizeAllValidators(QNetworkReply& reply)
{
    for (const auto& validator : m_validators)
        if (!validator->validate(reply))
            return false;
    return true;
}

bool Sink::abortAllValidators()
{
    for (const auto& validator : m_validators)
        if (!validator->abort())
            return false;
    return true;
}
}  // namespace Net
