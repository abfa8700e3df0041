#pragma once

#include "net/UploadFileBody.h"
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

    // The game services take far smaller skins; a larger file is not one.
    static constexpr qint64 maxSkinBytes = 1024 * 1024;

protected:
    void executeTask() override;
    QNetworkReply* getReply(QNetworkRequest& request) override;

private:
    QString m_path;
    QString m_variant;
    Net::UploadFileBody m_body;
};
