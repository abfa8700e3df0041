#include "AuthSession.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "accounts/AccountData.h"

bool AuthSession::MakeOffline(QString offlineName)
{
    session = "-";
    access_token = offlineAccessToken;
    player_name = std::move(offlineName);
    return true;
}

QString AuthSession::serializeUserProperties()
{
    return QString::fromUtf8(QJsonDocument(QJsonObject()).toJson(QJsonDocument::Compact));
}
