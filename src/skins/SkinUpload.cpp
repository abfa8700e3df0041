#include "SkinUpload.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>

SkinUpload::SkinUpload(QString path, QString variant)
    : m_path(std::move(path)), m_variant(std::move(variant)), m_body(m_path, maxSkinBytes)
{}

SkinUpload::Ptr SkinUpload::make(const QString& servicesBase,
                                 const QString& token,
                                 const QString& path,
                                 const QString& variant)
{
    auto upload = makeShared<SkinUpload>(path, variant);
    upload->setUp(servicesBase, "/minecraft/profile/skins", token);
    upload->setObjectName("BYTES:" + upload->url().toString());
    return upload;
}

void SkinUpload::executeTask()
{
    // Read at each attempt: a repeated upload sends the file as it is now.
    m_body.read(this, [this] { NetRequest::executeTask(); });
}

QNetworkReply* SkinUpload::getReply(QNetworkRequest& request)
{
    if (!mayCarryToken())
        return nullptr;
    if (!network()) {
        failWithoutReply(tr("No network access for %1").arg(url().host()));
        return nullptr;
    }
    if (!m_body.failure().isEmpty()) {
        failWithoutReply(tr("Could not read the skin file: %1").arg(m_body.failure()));
        return nullptr;
    }
    auto* body = new QHttpMultiPart(QHttpMultiPart::FormDataType, this);
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentTypeHeader, "image/png");
    file.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"file\"; filename=\"skin.png\"");
    file.setBody(m_body.bytes());
    QHttpPart variant;
    variant.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"variant\"");
    variant.setBody(m_variant.toUtf8());
    body->append(file);
    body->append(variant);
    setStatus(tr("Uploading skin"));
    return network()->post(request, body);
}
