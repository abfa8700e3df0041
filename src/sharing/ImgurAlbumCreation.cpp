/*
 * Asks the image host for an album over uploaded screenshots and puts its id and delete hash in a
 * Result shared with the caller. make() sets the address, headers and sink; getReply() builds the
 * form when the request is sent, and Sink parses the answer. The Result is written only on
 * success, so it is to be read after the task has succeeded.
 */
#include "ImgurAlbumCreation.h"

#include <QByteArrayList>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include "net/ByteArraySink.h"
#include "net/RawHeaderProxy.h"

// Reads the new album's id and delete hash from the host's answer.
class ImgurAlbumCreation::Sink final : public Net::ByteArraySink
{
public:
    explicit Sink(ResultPtr output) : m_result(std::move(output)) {}

    Task::State init(QNetworkRequest& request) override
    {
        // Drops the message of an earlier run, so a repeated request does not report it.
        m_failReason.clear();
        return ByteArraySink::init(request);
    }

    Task::State finalize(QNetworkReply& reply) override
    {
        if (ByteArraySink::finalize(reply) != Task::State::Succeeded)
            return Task::State::Failed;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(*output(), &error);
        if (error.error != QJsonParseError::NoError) {
            qDebug() << error.errorString();
            m_failReason = "Invalid json reply";
            return Task::State::Failed;
        }
        const QJsonObject object = doc.object();
        // A missing or non-boolean "success" reads as false, and so does an answer whose top level
        // is no object.
        if (!object.value("success").toBool()) {
            qDebug() << doc;
            m_failReason = "Failed to create album";
            return Task::State::Failed;
        }
        const QJsonObject data = object.value("data").toObject();
        m_result->deleteHash = data.value("deletehash").toString();
        m_result->id = data.value("id").toString();
        return Task::State::Succeeded;
    }

private:
    ResultPtr m_result;
};

Net::NetRequest::Ptr ImgurAlbumCreation::make(ResultPtr output, QList<ScreenShot::Ptr> screenshots, const QUrl& apiBase)
{
    auto album = makeShared<ImgurAlbumCreation>(std::move(screenshots));
    // Resolving replaces what follows the last slash: a base path of "/v/" gives "/v/album", but
    // "/v" would give "/album".
    album->setUrl(apiBase.resolved(QUrl("album")));
    album->setSink(new Sink(std::move(output)));
    album->addHeaderProxy(new Net::RawHeaderProxy({
        {"Content-Type", "application/x-www-form-urlencoded"},
        {"Authorization", ImgurUpload::authorization()},
        {"Accept", "application/json"},
    }));
    return album;
}

ImgurAlbumCreation::ImgurAlbumCreation(QList<ScreenShot::Ptr> screenshots) : m_screenshots(std::move(screenshots)) {}

ImgurAlbumCreation::~ImgurAlbumCreation() = default;

QNetworkReply* ImgurAlbumCreation::getReply(QNetworkRequest& request)
{
    if (!network()) {
        failWithoutReply(tr("No network access for %1").arg(url().host()));
        return nullptr;
    }
    // A hash comes from the host's earlier reply; encoding keeps it from adding fields of its own.
    QByteArrayList hashes;
    // Commas are added after the encoding and remain separators: hashes "a1" and "b&c" give
    // "a1,b%26c".
    for (const ScreenShot::Ptr& shot : std::as_const(m_screenshots))
        hashes.append(QUrl::toPercentEncoding(shot->deleteHash));
    const QByteArray body = "deletehashes=" + hashes.join(',') + "&title=Minecraft%20Screenshots&privacy=hidden";
    return network()->post(request, body);
}
