#pragma once

#include "skins/SkinRequest.h"

// Equips one of the player's capes, or takes the active cape off when the id is empty.
class CapeChange final : public SkinRequest
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CapeChange)
public:
    using Ptr = shared_qobject_ptr<CapeChange>;

    explicit CapeChange(QString capeId);
    ~CapeChange() override = default;

    static Ptr make(const QString& servicesBase, const QString& token, const QString& capeId);

protected:
    QNetworkReply* getReply(QNetworkRequest& request) override;

private:
    QString m_capeId;
};
