#pragma once

#include <QString>
#include <QUrl>

#include "modpacks/PackRecordList.h"

class SettingsObject;

namespace Modpacks {

// A pack list whose logos one loader fetches into the download cache, giving up on a logo whose download
// failed: the network, the address settings and the loader such a list holds alike.
template <typename Pack>
class LoadedLogoPackList : public PackRecordList<Pack>
{
public:
    using LogoCallback = typename PackRecordList<Pack>::LogoCallback;

    // Calls `callback` with the logo's cache file once it is there: at once when it is loaded already, never
    // when its download fails. A later call for the same logo replaces a waiting callback.
    void getLogo(const QString& logo, const QString& logoUrl, LogoCallback callback)
    {
        m_logos->getLogo(logo, QUrl(logoUrl), std::move(callback));
    }

protected:
    // `logoName` gives the cache name of a record's logo; `jobName` names each download, "%1" the logo.
    template <typename LogoName>
    LoadedLogoPackList(const Net::Context& net,
                       const SettingsObject* settings,
                       const QString& cacheBase,
                       const QString& jobName,
                       LogoName logoName,
                       QObject* parent)
        : PackRecordList<Pack>(parent)
        , m_net(net)
        , m_settings(settings)
        , m_logos(this->makeLogoLoader(net, cacheBase, jobName, PackLogoLoader::OnFailure::GiveUp, logoName))
    {}

    const Net::Context& m_net;
    const SettingsObject* m_settings;
    PackLogoLoader* m_logos;
};

}  // namespace Modpacks
