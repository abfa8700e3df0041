/*
 * Turns a cape choice into one request to the services' active-cape address: make() sets address
 * and token, and getReply() later sends a DELETE for an empty id or a PUT with the id as JSON.
 */
#include "CapeChange.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

CapeChange::CapeChange(QString capeId) : m_capeId(std::move(capeId)) {}

CapeChange::Ptr CapeChange::make(const QString& servicesBase, const QString& token, const QString& capeId)
{
    auto request = makeShared<CapeChange>(capeId);
    request->setUp(servicesBase, "/minecraft/profile/capes/active", token);
    request->setObjectName("BYTES:" + request->url().toString());
    return request;
}

QNetworkReply* CapeChange::getReply(QNetworkRequest& request)
{
    if (!mayCarryToken())
        return nullptr;
    if (!network()) {
        failWithoutReply(tr("No network access for %1").arg(url().host()));
        return nullptr;
    }
    if (m_capeId.isEmpty()) {
        setStatus(tr("Removing cape"));
        return network()->deleteResource(request);
    }
    setStatus(tr("Equipping cape"));
    // Without a type of its own the body would go out as a form.
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // For the id abc the body is {"capeId":"abc"}; Compact leaves out line breaks and indentation.
    return network()->put(request, QJsonDocument(QJsonObject{{"capeId", m_capeId}}).toJson(QJsonDocument::Compact));
}
