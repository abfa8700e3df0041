#pragma once

#include <QList>
#include <QUrl>

#include "net/NetRequest.h"
#include "sharing/ImgurUpload.h"
#include "sharing/ScreenShot.h"

// Makes a hidden album of screenshots that were uploaded before; their delete hashes are read when the
// request is sent, so it must run after the uploads.
class ImgurAlbumCreation final : public Net::NetRequest
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImgurAlbumCreation)
public:
    struct Result
    {
        QString deleteHash;
        QString id;
    };
    using ResultPtr = std::shared_ptr<Result>;

    // `apiBase` ends in a slash; the request goes to its "album" endpoint.
    static Net::NetRequest::Ptr make(ResultPtr output,
                                     QList<ScreenShot::Ptr> screenshots,
                                     const QUrl& apiBase = ImgurUpload::defaultApiBase());

    // Where an album is seen on the web; "%1" stands for the album id.
    static QString defaultAlbumUrlPattern() { return "https://imgur.com/a/%1"; }

    explicit ImgurAlbumCreation(QList<ScreenShot::Ptr> screenshots);
    ~ImgurAlbumCreation() override;

protected:
    QNetworkReply* getReply(QNetworkRequest& request) override;

private:
    class Sink;

    QList<ScreenShot::Ptr> m_screenshots;
};
