/*
 * Tests addresses with two independent checks, so a single https address can pass both.
 */
#include "SiteLinkRules.h"

#include "community/session/QuillmereOrigin.h"

namespace SiteLinkRules {

bool mayShow(const QUrl& address, const QUrl& origin)
{
    return address == QUrl("about:blank") || Quillmere::isOnOrigin(address, origin);
}

bool mayOpenInBrowser(const QUrl& address)
{
    // QUrl lower-cases the scheme when parsing, so "HTTPS" passes too, while "http" fails.
    return address.scheme() == "https" && !address.host().isEmpty();
}

}  // namespace SiteLinkRules
