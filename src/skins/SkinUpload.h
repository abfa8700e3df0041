#pragma once

#include "skins/SkinRequest.h"

// Makes a skin PNG, with its arm variant, the profile's active skin.
class SkinUpload final : public SkinRequest
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SkinUpload)
public:
    using Ptr = shared_qobject_ptr<SkinUpload>;

    SkinUpload(QString path, QString variant);
    ~SkinUpload() override = default;

    static Ptr make(const QString& servicesBase, const QString& token, const QString& path, const QString& variant);

protected:
    QNetworkReply* getReply(QNetworkRequest& request) override;

private:
    QString m_path;
    QString m_variant;
};
