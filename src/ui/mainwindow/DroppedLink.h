#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

// What one file or link handed to the launcher from outside asks for, read from the link alone.
namespace DroppedLink {

enum class Kind {
    Skip,         // nothing to do; `log` says why, when anything
    Refused,      // an unusable link; `error` is shown to the player
    SignInReply,  // `reply` goes to the browser sign-in
    CurseForge,   // the CurseForge file `addonId`/`fileId` is looked up, then downloaded
    ImportLink,   // `url` is downloaded once the player confirms
    Download,     // `url` is downloaded without a question
    LocalFile,    // `url` is a local file
};

struct Reading
{
    Kind kind = Kind::Skip;
    QUrl url;
    QString addonId;
    QString fileId;
    QVariantMap reply;
    QString error;
    QString log;
};

// The launcher's own scheme is `ownScheme`; "tavrolauncher" import links are read too.
Reading read(const QUrl& url, const QString& ownScheme);

}  // namespace DroppedLink
