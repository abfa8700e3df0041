// The community site's map-ticket reply and the Microsoft device-login address: a ticket taken from a reply
// is always 64 lower-case hexadecimal digits, and an accepted device-login address is Microsoft's own page.
#include <QRegularExpression>
#include <QUrl>

#include "FuzzSupport.h"
#include "community/home/QuillmereMicrosoftDialog.h"
#include "community/site/ui/QuillmereSitePage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);
    static const QRegularExpression ticketShape("^[0-9a-f]{64}$");
    const QString ticket = QuillmereSitePage::ticketFromReply(input);
    FUZZ_CHECK(ticket.isEmpty() || ticketShape.match(ticket).hasMatch(), ticket);

    const QString address = QString::fromUtf8(input);
    if (QuillmereMicrosoftDialog::isDeviceLoginAddress(address)) {
        const QUrl url(address, QUrl::StrictMode);
        const QString host = url.host(QUrl::FullyDecoded);
        FUZZ_CHECK(url.scheme() == "https", address);
        FUZZ_CHECK(host == "microsoft.com" || host == "www.microsoft.com", address);
        FUZZ_CHECK(url.userInfo().isEmpty() && (url.port() == -1 || url.port() == 443), address);
    }
    return 0;
}
