/*
 * Sends one DELETE to the services' active-skin address: make() sets address and token first, and
 * getReply() answers null when mayCarryToken() refuses or there is no network.
 */
#include "SkinDelete.h"

#include <QNetworkAccessManager>

SkinDelete::Ptr SkinDelete::make(const QString& servicesBase, const QString& token)
{
    auto request = makeShared<SkinDelete>();
    request->setUp(servicesBase, "/minecraft/profile/skins/active", token);
    return request;
}

QNetworkReply* SkinDelete::getReply(QNetworkRequest& request)
{
    if (!mayCarryToken())
        return nullptr;
    if (!network()) {
        failWithoutReply(tr("No network access for %1").arg(url().host()));
        return nullptr;
    }
    setStatus(tr("Deleting skin"));
    return network()->deleteResource(request);
}
