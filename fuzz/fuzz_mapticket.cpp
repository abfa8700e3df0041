// The community site's map-ticket reply, the Microsoft device-login address and the site pages' link rules: a
// ticket taken from a reply is always 64 lower-case hexadecimal digits, an accepted device-login address is
// Microsoft's own page, a page shows only the site's own addresses or an empty frame, and only https addresses
// with a host go to the browser.
#include <QRegularExpression>
#include <QUrl>

#include "FuzzSupport.h"
#include "community/home/QuillmereMicrosoftDialog.h"
#include "community/site/ui/QuillmereSitePage.h"
#include "community/site/ui/SiteLinkRules.h"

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

    const QUrl link(address);
    static const QUrl origin("https://site.invalid");
    if (SiteLinkRules::mayShow(link, origin) && link != QUrl("about:blank")) {
        FUZZ_CHECK(link.scheme() == "https" && link.host() == "site.invalid" && link.port() == -1, address);
    }
    if (SiteLinkRules::mayOpenInBrowser(link))
        FUZZ_CHECK(link.scheme() == "https" && !link.host().isEmpty(), address);
    return 0;
}
