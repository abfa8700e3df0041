#pragma once

#include <QString>
#include <QUrl>

class SettingsObject;

namespace Quillmere {
// The player-face rendering service: an https address chosen when the launcher is built (empty: no faces
// are fetched). The hidden setting "QuillmereFaceURLOverride" points it at another https address or at plain
// http on a loopback address.
QUrl faceServiceBase(const SettingsObject* settings);
QUrl faceServiceBaseFrom(const QString& override);
}  // namespace Quillmere
