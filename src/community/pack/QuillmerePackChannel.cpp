/*
 * Fetches the channel's current pack manifest and decides whether the answer can be used. The
 * request goes to a fixed stable address, and the finished reply is then asked which address its
 * body really stands for. That address, the body and the configured origin go through one parser,
 * which accepts only a manifest published under a 40-digit channel path. The update check builds
 * on the parser and adds a comparison with the hash stored earlier.
 */
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include "QuillmerePack.h"
#include "archive/Hashing.h"
#include "community/session/CappedReply.h"

namespace {
// The stable address that is requested does not match this itself, so the reply has to name an
// immutable one, by redirect or by Content-Location.
const QRegularExpression channelPathPattern("^/distribution/packwiz/channels/[0-9a-f]{40}/pack\\.toml$");
// The multiline option lets the version stand on any line of the manifest. The number needs at
// least three digits: beta.012 is captured, beta.12 is refused.
const QRegularExpression channelVersionPattern("^version\\s*=\\s*\"(beta\\.[0-9]{3,})\"\\s*$",
                                               QRegularExpression::MultilineOption);
constexpr int channelTimeoutMs = 30000;
}  // namespace

bool QuillmerePack::parseManifest(const QByteArray& manifest,
                                  const QUrl& address,
                                  const QUrl& origin,
                                  QString* version,
                                  QString* error,
                                  bool french)
{
    QRegularExpressionMatch match;
    // The match comes last, so an oversized body is never decoded and `match` is filled only when
    // the address has passed. Ports compare as written: an explicit :443 differs from an origin
    // that leaves the port out.
    const bool accepted =
        address.scheme() == origin.scheme() && address.host(QUrl::FullyDecoded) == origin.host(QUrl::FullyDecoded) &&
        address.port() == origin.port() && channelPathPattern.match(address.path(QUrl::FullyDecoded)).hasMatch() &&
        !address.hasQuery() && !address.hasFragment() && manifest.size() <= maxManifestSize &&
        (match = channelVersionPattern.match(QString::fromUtf8(manifest))).hasMatch();
    if (!accepted) {
        if (error)
            *error = QString::fromUtf8(french ? "Le canal Quillmere n'a pas fourni un manifeste Beta immuable reconnu."
                                              : "The Quillmere channel did not return a recognized immutable Beta "
                                                "manifest.");
        return false;
    }
    if (version)
        *version = match.captured(1);
    return true;
}

std::optional<QString> QuillmerePack::availableUpdate(const QByteArray& manifest,
                                                      const QUrl& address,
                                                      const QUrl& origin,
                                                      const QByteArray& storedHash)
{
    if (storedHash.isEmpty())
        return std::nullopt;
    QString version;
    if (!parseManifest(manifest, address, origin, &version, nullptr, false))
        return std::nullopt;
    // Three answers are kept apart: no value when nothing can be compared or the manifest is
    // refused, an empty string when the stored hash is current, else the version on offer.
    if (Hashing::hash(manifest, Hashing::Sha256).toLatin1() == storedHash)
        return QString();
    return version;
}

QNetworkReply* QuillmerePack::requestChannelManifest()
{
    QNetworkRequest request(QUrl(m_context.origin.toString() + "/distribution/packwiz/stable/pack.toml"));
    request.setTransferTimeout(channelTimeoutMs);
    request.setRawHeader("Cache-Control", "no-cache");
    // The header speaks to caches along the way, this attribute to Qt's own; a stale copy from
    // either would hide a new release.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply* reply = m_context.network->get(request);
    Quillmere::capReply(reply, maxManifestSize);
    return reply;
}

QUrl QuillmerePack::manifestLocation(QNetworkReply* reply)
{
    // A relative location resolves against the reply's final URL, after redirects. The header may
    // name any host, which is why parseManifest compares the origin again.
    const QByteArray location = reply->rawHeader("Content-Location");
    if (!location.isEmpty())
        return reply->url().resolved(QUrl::fromEncoded(location, QUrl::StrictMode));
    return reply->url();
}
