#pragma once

#include <QUrl>

#include "net/NetRequest.h"
#include "net/UploadFileBody.h"
#include "sharing/ScreenShot.h"

// Uploads one screenshot to the image host; on success the record holds the image's link, id and delete hash.
class ImgurUpload final : public Net::NetRequest
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImgurUpload)
public:
    using Ptr = shared_qobject_ptr<ImgurUpload>;

    // `apiBase` ends in a slash; the request goes to its "image" endpoint.
    static Net::NetRequest::Ptr make(ScreenShot::Ptr screenshot, const QUrl& apiBase = defaultApiBase());
    static QUrl defaultApiBase();
    // "Client-ID <id>", the image host's authorisation for this build.
    static QByteArray authorization();

    // The image host takes screenshots up to this size.
    static constexpr qint64 maxScreenshotBytes = 20 * 1024 * 1024;

    explicit ImgurUpload(QFileInfo file);
    ~ImgurUpload() override;

protected:
    void executeTask() override;
    QNetworkReply* getReply(QNetworkRequest& request) override;

private:
    class Sink;

    QFileInfo m_fileInfo;
    Net::UploadFileBody m_body;
};
