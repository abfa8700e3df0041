#include "SkinUpload.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>

#include "filesystem/FileIO.h"

SkinUpload::SkinUpload(QString path, QString variant) : m_path(std::move(path)), m_variant(std::move(variant)) {}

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

QNetworkReply* SkinUpload::getReply(QNetworkRequest& request)
{
    if (!mayCarryToken())
        return nullptr;
    if (!network()) {
        failWithoutReply(tr("No network access for %1").arg(url().host()));
        return nullptr;
    }
    QByteArray bytes;
    try {
        // Read at each attempt: a repeated upload sends the file as it is now.
        bytes = FS::read(m_path);
    } catch (const FS::FileSystemException& e) {
        failWithoutReply(tr("Could not read the skin file: %1").arg(e.cause()));
        return nullptr;
    }
    auto* body = new QHttpMultiPart(QHttpMultiPart::FormDataType, this);
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentTypeHeader, "image/png");
    file.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"file\"; filename=\"skin.png\"");
    file.setBody(bytes);
    QHttpPart variant;
    variant.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"variant\"");
    variant.setBody(m_variant.toUtf8());
    body->append(file);
    body->append(variant);
    setStatus(tr("Uploading skin"));
    return network()->post(request, body);
}
