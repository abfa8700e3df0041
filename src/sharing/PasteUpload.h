#pragma once

#include <QString>
#include <array>

#include "net/ByteArraySink.h"
#include "net/NetRequest.h"
#include "sharing/CleanLogText.h"

class QHttpMultiPart;

// Uploads one masked log to a paste service and yields the address of the new paste.
class PasteUpload final : public Net::NetRequest
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PasteUpload)
public:
    enum PasteType : int { FileHost = 0, Hastebin = 1, MultiFilePaste = 2, LogShare = 3 };

    struct PasteTypeInfo
    {
        QString name;
        QString defaultBase;
        // Appended to the base address to form the request address.
        QString endpointPath;
    };

    static const std::array<PasteTypeInfo, 4> PasteTypes;
    // Where pastes of the multi-file service are created when its default base is used.
    static const QString MultiFilePasteApiUrl;

    // A masked log as the service of one type takes it. Encoding a long log takes a while, so it is made off the
    // GUI thread.
    class Body
    {
    public:
        Body() = default;
        // Throws std::out_of_range for a type outside 0 to 3.
        Body(PasteType type, CleanLogText log);

        PasteType type() const { return m_type; }
        const CleanLogText& log() const { return m_log; }
        const QByteArray& bytes() const { return m_bytes; }

    private:
        PasteType m_type = LogShare;
        CleanLogText m_log;
        QByteArray m_bytes;
    };

    // An empty base takes the body's type's default.
    PasteUpload(Body body, QString baseUrl);
    ~PasteUpload() override;

    QString pasteLink() const { return m_pasteLink; }

protected:
    QNetworkReply* getReply(QNetworkRequest& request) override;

private:
    class Sink;
    Task::State readReply(const QByteArray& body, QString& failReason);

    Body m_body;
    QString m_baseUrl;
    PasteType m_pasteType;
    QString m_pasteLink;
};
