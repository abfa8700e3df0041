#pragma once

#include <QUrl>

class SettingsObject;

namespace Quillmere {
// The community site's base address: "https://" and the site host, with no path. The hidden setting
// "QuillmereSiteURLOverride" points it elsewhere, but only to another https address or to plain http on a
// loopback address, since the site receives the player's token.
QUrl siteOrigin(const SettingsObject* settings);
// The same, from an override text (empty: the built-in address).
QUrl siteOriginFrom(const QString& override);
// Whether the address is on the origin: same scheme, host (fully decoded, case-sensitive) and port.
bool isOnOrigin(const QUrl& url, const QUrl& origin);
// Whether the site's sign-in confirmation address is the one page it may send the player to: on the origin
// with the host written exactly as the origin's, no user information or fragment, the path
// "/launcher/connect" and the user code as its "code" item.
bool isConfirmationAddress(const QString& address, const QString& userCode, const QUrl& origin);
}  // namespace Quillmere
