#pragma once

#include <QString>

#include "modpacks/PackRecordList.h"
#include "modpacks/legacyftb/LegacyFTBModpack.h"

namespace Net {
class Context;
}  // namespace Net

namespace LegacyFTB {

// One legacy FTB pack list for a tab of the page. Logos are fetched into the download cache as rows are
// painted; a logo that failed, or whose name is not a plain file name, is never asked for.
class ListModel final : public Modpacks::PackRecordList<LegacyFTB::Modpack>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListModel)
public:
    // `net` (with its download cache) outlives the model.
    explicit ListModel(const Net::Context& net, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;

    void fill(const ModpackList& list);
    void addPack(const Modpack& pack);
    // A copy of the pack at an existing source row.
    Modpack at(int row) const { return m_packs.at(row); }
    void remove(int row);

    // Calls `callback` with the logo's cache file once it is there: at once when it is loaded, never when it
    // cannot be had. A later call for the same logo replaces a waiting callback.
    void getLogo(const QString& logo, LogoCallback callback);

private:
    QUrl logoUrl(const QString& logo) const;

    const Net::Context& m_net;
    Modpacks::PackLogoLoader* m_logos;
};

}  // namespace LegacyFTB
