/*
 * Uploads one screenshot as a multipart form and writes the host's answer to its ScreenShot
 * record. executeTask() first has m_body read the file and passes the base class's executeTask()
 * as the continuation, so the bytes or a failure text are there when getReply() builds the form.
 * Sink then parses the JSON answer and fills the record, which it leaves untouched when the upload
 * fails.
 */
#include "ImgurUpload.h"

#include <QDebug>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include "base/BuildConfig.h"
#include "net/ByteArraySink.h"
#include "net/RawHeaderProxy.h"

// Reads the host's answer into the screenshot record.
class ImgurUpload::Sink final : public Net::ByteArraySink
{
public:
    explicit Sink(ScreenShot::Ptr screenshot) : m_screenshot(std::move(screenshot)) {}

    Task::State init(QNetworkRequest& request) override
    {
        // A request run again starts without the message of its last failure.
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
            qDebug() << "imgur server did not reply with JSON" << error.errorString();
            m_failReason = "Invalid json reply";
            return Task::State::Failed;
        }
        const QJsonObject object = doc.object();
        // An answer without a true "success" is a failure even though it parsed as JSON.
        if (!object.value("success").toBool()) {
            qDebug() << "Screenshot upload not successful:" << doc;
            m_failReason = "Screenshot was not uploaded successfully";
            return Task::State::Failed;
        }
        const QJsonObject data = object.value("data").toObject();
        m_screenshot->imgurId = data.value("id").toString();
        m_screenshot->url = data.value("link").toString();
        // ImgurAlbumCreation later reads deleteHash from the screenshot records to put the images
        // in an album.
        m_screenshot->deleteHash = data.value("deletehash").toString();
        return Task::State::Succeeded;
    }

private:
    ScreenShot::Ptr m_screenshot;
};

QUrl ImgurUpload::defaultApiBase()
{
    return QUrl(BuildConfig.imgurBaseUrl);
}

// ImgurAlbumCreation::make() sends this same value.
QByteArray ImgurUpload::authorization()
{
    return QString("Client-ID %1").arg(BuildConfig.imgurClientId).toUtf8();
}

Net::NetRequest::Ptr ImgurUpload::make(ScreenShot::Ptr screenshot, const QUrl& apiBase)
{
    // The file is copied out before `screenshot` is moved into the sink below.
    auto upload = makeShared<ImgurUpload>(screenshot->file);
    upload->setUrl(apiBase.resolved(QUrl("image")));
    upload->setSink(new Sink(std::move(screenshot)));
    upload->addHeaderProxy(new Net::RawHeaderProxy({
        {"Authorization", authorization()},
        {"Accept", "application/json"},
    }));
    return upload;
}

// m_body takes its path from m_fileInfo, as `file` is already moved from; m_fileInfo must
// therefore stay declared before m_body.
ImgurUpload::ImgurUpload(QFileInfo file)
    : m_fileInfo(std::move(file)), m_body(m_fileInfo.absoluteFilePath(), maxScreenshotBytes)
{}

ImgurUpload::~ImgurUpload() = default;

void ImgurUpload::executeTask()
{
    m_body.read(this, [this] { NetRequest::executeTask(); });
}

QNetworkReply* ImgurUpload::getReply(QNetworkRequest& request)
{
    // A failed read surfaces here, as a request that fails before anything is sent.
    if (!m_body.failure().isEmpty()) {
        failWithoutReply(tr("Could not read the screenshot %1: %2").arg(m_fileInfo.fileName(), m_body.failure()));
        return nullptr;
    }
    if (!network()) {
        failWithoutReply(tr("No network access for %1").arg(url().host()));
        return nullptr;
    }
    // Parented to the reply below, so the form lives exactly as long as the transfer.
    auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart imagePart;
    imagePart.setHeader(QNetworkRequest::ContentTypeHeader, "image/png");
    // Only the file's own name goes out: the folder would tell the host the user's account name.
    QString fileName = m_fileInfo.fileName();
    // Backslashes go first, or the ones added before quotes would be doubled: a"b.png becomes
    // a\"b.png inside the quoted file name.
    fileName.replace('\\', "\\\\").replace('"', "\\\"");
    imagePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                        QString("form-data; name=\"image\"; filename=\"%1\"").arg(fileName));
    imagePart.setBody(m_body.bytes());
    multiPart->append(imagePart);

    QHttpPart typePart;
    typePart.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"type\"");
    typePart.setBody("file");
    multiPart->append(typePart);

    QHttpPart titlePart;
    titlePart.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"title\"");
    // baseName() stops at the first dot, so "shot.1.png" is titled "shot".
    titlePart.setBody(m_fileInfo.baseName().toUtf8());
    multiPart->append(titlePart);

    QNetworkReply* reply = network()->post(request, multiPart);
    multiPart->setParent(reply);
    return reply;
}
