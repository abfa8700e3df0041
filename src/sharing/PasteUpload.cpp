/*
 * Sends a log to one of four paste services and turns the answer into m_pasteLink. Body does the
 * slow part in advance: it encodes the masked text in the form its service takes, so it can be
 * built off the GUI thread. The PasteUpload constructor then picks the address, getReply() posts
 * the bytes, and Sink checks the reply's transport and status before readReply() extracts the link
 * or a reason for failure. The type held by Body chooses the branch in the encoding, the posting
 * and the reading, which must agree.
 */
#include "PasteUpload.h"

#include <QDateTime>
#include <QDebug>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QUrlQuery>
#include <stdexcept>

#include "net/FailureText.h"
#include "util/MainThreadCheck.h"

// Indexed by PasteType, so the rows must keep the order of the enum's values; the range check in
// Body uses the row count.
const std::array<PasteUpload::PasteTypeInfo, 4> PasteUpload::PasteTypes{{
    {"0x0.st", "https://0x0.st", ""},
    {"hastebin", "https://hst.sh", "/documents"},
    {"paste.gg", "https://paste.gg", "/api/v1/pastes"},
    {"mclo.gs", "https://api.mclo.gs", "/1/log"},
}};

const QString PasteUpload::MultiFilePasteApiUrl = "https://api.paste.gg/v1/pastes";

namespace {
// Encoding takes some milliseconds per hundred kilobytes; a longer log is encoded off the GUI thread.
constexpr qsizetype g_longLog = 64 * 1024;
}  // namespace

// Collects the reply and turns it into the paste link.
class PasteUpload::Sink final : public Net::ByteArraySink
{
public:
    explicit Sink(PasteUpload* upload) : m_upload(upload) {}

    Task::State finalize(QNetworkReply& reply) override
    {
        // Makes the checks itself instead of calling ByteArraySink::finalize(), so that a network
        // error, an odd status and an unusable answer each get their own message.
        if (!finalizeAllValidators(reply)) {
            m_failReason = "Failed to finalize validators";
            return Task::State::Failed;
        }
        if (reply.error() != QNetworkReply::NoError) {
            const Net::FailureText failure = Net::describeFailure(
                m_upload->url(), reply.error(), reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                reply.errorString());
            qWarning().noquote() << "Log upload failed:" << failure.details;
            m_failReason = PasteUpload::tr("Network error: %1").arg(failure.text);
            return Task::State::Failed;
        }
        const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Qt reports no error for a status such as 204, which therefore gets as far as here; a
        // reply without a status reads as 0 and is refused too.
        if (status != 200 && status != 201) {
            const QString phrase = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            m_failReason = PasteUpload::tr("Error: %1 returned unexpected status code %2 %3")
                               .arg(Net::hostOf(m_upload->url()))
                               .arg(status)
                               .arg(phrase);
            return Task::State::Failed;
        }
        return m_upload->readReply(*output(), m_failReason);
    }

    Task::State init(QNetworkRequest& request) override
    {
        m_failReason.clear();
        return ByteArraySink::init(request);
    }

private:
    // Not owned: the sink must not outlive the upload that made it.
    PasteUpload* m_upload;
};

PasteUpload::Body::Body(PasteType type, CleanLogText log) : m_type(type), m_log(std::move(log))
{
    // The switch below has no default, so a type of 4, say, has to be stopped here before it
    // matches no case.
    if (int(type) < 0 || int(type) >= int(PasteTypes.size()))
        throw std::out_of_range("Unknown paste type");
    // The size counts UTF-16 units, not bytes: 65536 of them still pass, 65537 call the check.
    if (m_log.text().size() > g_longLog)
        MainThreadCheck::warnIfMain("encoding a long log for a paste service");
    switch (type) {
        case FileHost:
        case Hastebin:
            // Plain UTF-8 for both; for FileHost, getReply() wraps it in a form when it sends.
            m_bytes = m_log.text().toUtf8();
            break;
        case MultiFilePaste: {
            const QJsonObject content{{"format", "text"}, {"value", m_log.text()}};
            const QJsonObject file{{"name", "log.txt"}, {"content", content}};
            // The 100 days run from the encoding, not from the upload.
            const QJsonObject paste{
                {"expires", QDateTime::currentDateTimeUtc().addDays(100).toString(Qt::ISODate)},
                {"files", QJsonArray{file}},
            };
            m_bytes = QJsonDocument(paste).toJson(QJsonDocument::Indented);
            break;
        }
        case LogShare: {
            QUrlQuery query;
            query.addQueryItem("content", m_log.text());
            m_bytes = query.toString().toUtf8();
            break;
        }
    }
}

PasteUpload::PasteUpload(Body body, QString baseUrl)
    : m_body(std::move(body)), m_baseUrl(std::move(baseUrl)), m_pasteType(m_body.type())
{
    const PasteTypeInfo& info = PasteTypes[m_pasteType];
    if (m_baseUrl.isEmpty())
        m_baseUrl = info.defaultBase;
    // The default multi-file service takes its API calls at a separate address, while any other
    // base gets endpointPath appended. m_baseUrl is left as it is in both cases, since readReply()
    // builds the link from it.
    if (m_pasteType == MultiFilePaste && m_baseUrl == info.defaultBase)
        setUrl(QUrl(MultiFilePasteApiUrl));
    else
        setUrl(QUrl(m_baseUrl + info.endpointPath));
    setSink(new Sink(this));
}

PasteUpload::~PasteUpload() = default;

QNetworkReply* PasteUpload::getReply(QNetworkRequest& request)
{
    if (!network()) {
        failWithoutReply(tr("No network access for %1").arg(url().host()));
        return nullptr;
    }
    switch (m_pasteType) {
        case FileHost: {
            // Parented to the reply below, so it lives exactly as long as the transfer.
            auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
            QHttpPart filePart;
            filePart.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain");
            filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                               R"(form-data; name="file"; filename="log.txt")");
            filePart.setBody(m_body.bytes());
            multiPart->append(filePart);
            QNetworkReply* reply = network()->post(request, multiPart);
            multiPart->setParent(reply);
            return reply;
        }
        case Hastebin:
            return network()->post(request, m_body.bytes());
        case MultiFilePaste:
            // These bytes are the JSON document made in Body; the header must match that encoding.
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            return network()->post(request, m_body.bytes());
        case LogShare:
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
            return network()->post(request, m_body.bytes());
    }
    return nullptr;
}

Task::State PasteUpload::readReply(const QByteArray& body, QString& failReason)
{
    if (m_pasteType == FileHost) {
        // This service answers with the link itself, so no JSON is parsed and only the white space
        // around it goes.
        m_pasteLink = QString::fromUtf8(body).trimmed();
        return Task::State::Succeeded;
    }

    const QString serviceName = m_pasteType == Hastebin ? QStringLiteral("hastebin") : PasteTypes[m_pasteType].name;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qDebug() << serviceName << "server did not reply with JSON" << parseError.errorString();
        failReason = tr("Failed to parse response from %1 server: expected JSON but got an invalid response. Error: %2")
                         .arg(serviceName, Net::unreadableAnswer(url()));
        return Task::State::Failed;
    }
    // A top-level array gives an empty object, so the checks below fail and it ends as malformed.
    const QJsonObject reply = document.object();
    // The host: the whole address, keys in its query among them, is for the log.
    const QString address = Net::hostOf(url());
    // The whole answer goes to the debug log, while the message for the user names only the host.
    const auto malformed = [&] {
        qDebug() << "Log upload failed:" << document.toJson();
        failReason = tr("Error: %1 returned a malformed response body").arg(address);
        return Task::State::Failed;
    };

    switch (m_pasteType) {
        case Hastebin:
            if (!reply.value("key").isString())
                return malformed();
            m_pasteLink = m_baseUrl + "/" + reply.value("key").toString();
            return Task::State::Succeeded;
        case MultiFilePaste: {
            if (!reply.value("status").isString())
                return malformed();
            if (reply.value("status").toString() == "success") {
                m_pasteLink = m_baseUrl + "/p/anonymous/" + reply.value("result").toObject().value("id").toString();
                return Task::State::Succeeded;
            }
            const QJsonValue message = reply.value("message");
            // toVariant() lets the code be a number or a string: 404 shows as "404", where
            // QJsonValue::toString() would give an empty text.
            failReason = tr("Error: %1 returned an error code: %2\nError message: %3")
                             .arg(address, reply.value("error").toVariant().toString(),
                                  message.isString() ? message.toString() : QStringLiteral("none"));
            return Task::State::Failed;
        }
        case LogShare:
            // A missing flag means a malformed answer; a flag that is false is the service's own
            // refusal and shows its error.
            if (!reply.value("success").isBool())
                return malformed();
            if (reply.value("success").toBool()) {
                m_pasteLink = reply.value("url").toVariant().toString();
                return Task::State::Succeeded;
            }
            failReason =
                tr("Error: %1 returned an error: %2").arg(address, reply.value("error").toVariant().toString());
            return Task::State::Failed;
        // FileHost has already returned at the top of the function.
        case FileHost:
            break;
    }
    return malformed();
}
