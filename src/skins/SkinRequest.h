#pragma once

#include <QString>
#include <QUrl>

#include "net/NetRequest.h"

// What the skin and cape requests share: a bearer token that travels only in the Authorization header and
// only to an https or loopback address, a body that is thrown away, and the skins log category.
class SkinRequest : public Net::NetRequest
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SkinRequest)
public:
    SkinRequest();
    ~SkinRequest() override = default;

protected:
    // Prepares a request to the game services' path with the token; false when the address is not safe
    // for it.
    void setUp(const QString& servicesBase, const QString& path, const QString& token);
    // False, having failed the request, when the address may not receive the token.
    bool mayCarryToken();
};
