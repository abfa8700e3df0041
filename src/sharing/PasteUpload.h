#pragma once

#include <QString>
#include <array>

#include "net/ByteArraySink.h"
#include "net/NetRequest.h"
#include "sharing/LogForUpload.h"

class QHttpMultiPart;

// Uploads one log text, masked beforehand, to a paste service and yields the address of the new paste.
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

    // Throws std::out_of_range for a type outside 0 to 3. An empty base takes the type's default.
    PasteUpload(CleanLogText log, QString baseUrl, PasteType pasteType);
    ~PasteUpload() override;

    QString pasteLink() const { return m_pasteLink; }

protected:
    QNetworkReply* getReply(QNetworkRequest& request) override;

private:
    class Sink;
    Task::State readReply(const QByteArray& body, QString& failReason);

    QString m_text;
    QString m_baseUrl;
    PasteType m_pasteType;
    QString m_pasteLink;
};
