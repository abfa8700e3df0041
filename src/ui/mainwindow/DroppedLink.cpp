/*
 * Sorts a link into a kind by its scheme, host, path and query, without fetching it or asking the
 * player. The first matching case returns: local file, platform file, sign-in reply, import link,
 * then web download. The order matters because the cases overlap: an install link also has the
 * launcher's scheme and would otherwise pass for a sign-in reply. A bad platform link stays Skip
 * with a log text, while an unusable import link or address is Refused with a text to show.
 */
#include "DroppedLink.h"

#include <QCoreApplication>
#include <QUrlQuery>

#include "modplatform/PlatformRegistry.h"
#include "net/WebAddress.h"

namespace DroppedLink {
namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("DroppedLink", text);
}

// The pack address an import link carries: its "url" item, else what its path holds after "/import/".
QString importTarget(const QUrl& url)
{
    const QString item = QUrlQuery(url).queryItemValue("url");
    if (!item.isEmpty())
        return item;
    const QString path = url.path();
    // Both "/import/abc" and the path "/abc" under the host "import" give "abc": mid(8) drops
    // "/import/", mid(1) just the slash.
    QString rest;
    if (path.startsWith("/import/", Qt::CaseInsensitive))
        rest = path.mid(8);
    else if (url.host().toLower() == "import" && path.startsWith('/'))
        rest = path.mid(1);
    else
        rest = path;
    // A bare "/import" reaches the last branch unchanged, so it is turned into an empty target
    // here.
    return rest.isEmpty() || rest == "/import" ? QString() : rest;
}
}  // namespace

Reading read(const QUrl& given, const QString& ownScheme, const ModPlatform::PlatformRegistry* platforms)
{
    Reading reading;
    if (given.isEmpty() || given.toString().trimmed().isEmpty())
        return reading;
    QUrl url = given;
    // A plain path such as "/home/a.zip" arrives without a scheme and is read as a local file.
    if (url.scheme().isEmpty())
        url.setScheme("file");
    if (url.isLocalFile()) {
        reading.kind = Kind::LocalFile;
        reading.url = url;
        return reading;
    }

    const bool importLike = url.host().toLower() == "import" || url.path().startsWith("/import", Qt::CaseInsensitive);
    const bool ownLink = url.scheme() == ownScheme;
    const auto schemePlatform = platforms ? platforms->findByFileLinkScheme(url.scheme()) : nullptr;
    if (schemePlatform || (ownLink && url.host() == "install")) {
        const QUrlQuery query(url);
        auto platform = schemePlatform;
        if (!platform) {
            const QString named = query.queryItemValue("platform").toLower();
            platform = platforms ? platforms->find(named) : nullptr;
            // An install link can't name a platform that has no file link scheme of its own.
            if (!platform || platform->fileLinkScheme().isEmpty()) {
                reading.log = "Invalid mod distribution platform: " + query.queryItemValue("platform");
                return reading;
            }
        }
        reading.addonId = query.allQueryItemValues("addonId").value(0);
        reading.fileId = query.allQueryItemValues("fileId").value(0);
        if (reading.addonId.isEmpty() || reading.fileId.isEmpty()) {
            reading.log = QString("Invalid %1 link: ").arg(platform->id()) + url.toString();
            return reading;
        }
        reading.kind = Kind::PlatformFile;
        reading.platformId = platform->id();
        return reading;
    }
    if (ownLink && !importLike) {
        // When a key occurs twice, the later value replaces the earlier one.
        for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
            reading.reply.insert(key, value);
        reading.kind = Kind::SignInReply;
        return reading;
    }
    if (importLike && (ownLink || url.scheme() == "tavrolauncher")) {
        const QString target = importTarget(url);
        if (target.isEmpty()) {
            reading.kind = Kind::Refused;
            reading.error = tr("Invalid import link: missing 'url' parameter.");
            return reading;
        }
        // fromUserInput() completes a bare "example.com/p.zip" to an http address, but makes a
        // file address of an absolute path, which the scheme check then refuses.
        const QUrl decoded = QUrl::fromUserInput(QUrl::fromPercentEncoding(target.toUtf8()).trimmed());
        if (!decoded.isValid() || (decoded.scheme() != "https" && decoded.scheme() != "http")) {
            reading.kind = Kind::Refused;
            reading.error = tr("Invalid import link: URL must be http(s).");
            return reading;
        }
        reading.kind = Kind::ImportLink;
        reading.url = decoded;
        return reading;
    }
    // Whatever else arrives is fetched only from the web.
    if (!Net::isWebAddress(url)) {
        reading.kind = Kind::Refused;
        reading.error =
            tr("Cannot import %1: only local files and http(s) addresses can be imported.").arg(url.toString());
        return reading;
    }
    reading.kind = Kind::Download;
    reading.url = url;
    return reading;
}

}  // namespace DroppedLink
