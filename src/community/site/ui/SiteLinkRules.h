#pragma once

#include <QUrl>

// Where the community site pages let an address go: their view keeps to the community origin, and what the
// player asks for off it goes to the player's browser, over https only.
namespace SiteLinkRules {
// Whether a page may load the address, in its main frame or a frame: the origin's own, or an empty frame.
bool mayShow(const QUrl& address, const QUrl& origin);
// Whether an address the player asked for that the page may not load is handed to the browser.
bool mayOpenInBrowser(const QUrl& address);
}  // namespace SiteLinkRules
