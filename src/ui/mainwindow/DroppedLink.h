#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace ModPlatform {
class PlatformRegistry;
}  // namespace ModPlatform

// What one file or link handed to the launcher from outside asks for, read from the link alone.
namespace DroppedLink {

enum class Kind {
    Skip,          // nothing to do; `log` says why, when anything
    Refused,       // an unusable link; `error` is shown to the player
    SignInReply,   // `reply` goes to the browser sign-in
    PlatformFile,  // the file `fileId` of project `addonId` on the platform `platformId` is looked up, then fetched
    ImportLink,    // `url` is downloaded once the player confirms
    Download,      // `url` is downloaded without a question
    LocalFile,     // `url` is a local file
};

struct Reading
{
    Kind kind = Kind::Skip;
    QUrl url;
    QString platformId;
    QString addonId;
    QString fileId;
    QVariantMap reply;
    QString error;
    QString log;
};

// The launcher's own scheme is `ownScheme`; "tavrolauncher" import links are read too. A link to a platform's file
// has the platform's own file link scheme, or is an install link of the launcher's scheme that names the platform's
// id; `platforms` may be null, and then no such link is read.
Reading read(const QUrl& url, const QString& ownScheme, const ModPlatform::PlatformRegistry* platforms);

}  // namespace DroppedLink
