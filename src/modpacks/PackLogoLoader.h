#pragma once

#include <QIcon>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

#include "modpacks/LogoDecoder.h"

class MetaEntry;
class NetJob;
namespace Net {
class Context;
}  // namespace Net

namespace Modpacks {

// Pack logos for a list model: each fetched once into the download cache as "logos/<name>" under one cache
// base, a logo that cannot be had never asked for again, and callers waiting for a logo told when it is there.
// Logo names come from platforms and become cache paths, so only plain file names are fetched. A logo is
// decoded on the pool before it counts as loaded.
class PackLogoLoader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PackLogoLoader)
public:
    using Callback = std::function<void(QString)>;
    // Whether a failed download may still show a copy the cache holds from before.
    enum class OnFailure { GiveUp, UseCachedCopy };

    // `net` (with its download cache) outlives the loader; `jobName` names each download, "%1" the logo.
    PackLogoLoader(const Net::Context& net, QString cacheBase, QString jobName, OnFailure onFailure, QObject* parent);
    ~PackLogoLoader() override;

    // The icon of a loaded logo, else null.
    const QIcon* icon(const QString& logo) const;
    // Fetches the logo from `url` unless it is loaded, coming, or could not be had before; an empty `url` asks
    // for nothing yet.
    void request(const QString& logo, const QUrl& url);
    // The icon of a loaded logo; else asks for it as `request` does and answers the theme icon `placeholder`.
    // A view asks for the rows it paints, so only their logos are fetched.
    QIcon iconOrRequest(const QString& logo, const QUrl& url, const QString& placeholder);
    // Calls `callback` with the logo's cache file once it is there: at once when it is loaded already, never
    // when it cannot be had. A later call for the same logo replaces a waiting callback.
    void getLogo(const QString& logo, const QUrl& url, Callback callback);

Q_SIGNALS:
    // The logo's icon is there; waiting callbacks are called after this.
    void logoLoaded(QString logo);

private:
    void fetch(const QString& logo, const QUrl& url, const std::shared_ptr<MetaEntry>& entry);
    void ended(const QString& logo, const QString& path, bool succeeded);
    void decoded(const QString& logo, const QString& path, const QImage& image);
    void markUnavailable(const QString& logo);

    const Net::Context& m_net;
    const QString m_cacheBase;
    const QString m_jobName;
    const OnFailure m_onFailure;
    QMap<QString, QIcon> m_icons;
    QMap<QString, QString> m_paths;
    QSet<QString> m_pending;
    QSet<QString> m_unavailable;
    QMap<QString, Callback> m_waiters;
    QList<QPointer<NetJob>> m_jobs;
    // After everything its answers use.
    LogoDecoder m_decoder;
};

}  // namespace Modpacks
