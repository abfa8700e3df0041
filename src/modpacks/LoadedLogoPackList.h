#pragma once

#include <QString>
#include <QUrl>

#include "modpacks/PackRecordList.h"

class SettingsObject;

namespace Modpacks {

// A pack list whose logos one loader fetches into the download cache as rows are painted, giving up on a logo
// whose download failed: the network, the address settings, the loader and the rows' answers such a list
// holds alike.
template <typename Pack>
class LoadedLogoPackList : public PackRecordList<Pack>
{
public:
    using LogoCallback = typename PackRecordList<Pack>::LogoCallback;

    // Where a record's logo is found and what stands in for it until it is there.
    struct Logos
    {
        // The cache base of the logos, and the name of each download, "%1" the logo.
        QString cacheBase;
        QString jobName;
        QString placeholder;
        // The cache name of a record's logo.
        QString (*name)(const Pack& pack);
        // The address of a record's logo; `settings` are the list's and may be null.
        QUrl (*address)(const Pack& pack, const SettingsObject* settings);
    };

    QVariant data(const QModelIndex& index, int role) const override
    {
        return this->rowData(index, role, [this](const Pack& pack) {
            return m_logos->iconOrRequest(m_logoSource.name(pack), m_logoSource.address(pack, m_settings),
                                          m_logoSource.placeholder);
        });
    }

    // Calls `callback` with the logo's cache file once it is there: at once when it is loaded already, never
    // when its download fails. A later call for the same logo replaces a waiting callback.
    void getLogo(const QString& logo, const QString& logoUrl, LogoCallback callback)
    {
        m_logos->getLogo(logo, QUrl(logoUrl), std::move(callback));
    }

protected:
    LoadedLogoPackList(const Net::Context& net, const SettingsObject* settings, const Logos& logos, QObject* parent)
        : PackRecordList<Pack>(parent)
        , m_net(net)
        , m_settings(settings)
        , m_logoSource(logos)
        , m_logos(
              this->makeLogoLoader(net, logos.cacheBase, logos.jobName, PackLogoLoader::OnFailure::GiveUp, logos.name))
    {}

    const Net::Context& m_net;
    const SettingsObject* m_settings;

private:
    const Logos m_logoSource;
    PackLogoLoader* m_logos;
};

}  // namespace Modpacks
