#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSize>
#include <QString>

#include "modpacks/PackDescription.h"
#include "modpacks/PackLogoLoader.h"

namespace Modpacks {

// What every list model of one platform's pack records shares: one column, top level only, the rows as they
// come and go, and the repaint of the rows whose logo arrived. The derived model answers `data` for its record.
template <typename Pack>
class PackRecordList : public QAbstractListModel
{
public:
    // What a logo request calls with the logo's cache file.
    using LogoCallback = PackLogoLoader::Callback;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_packs.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 1; }

protected:
    using QAbstractListModel::QAbstractListModel;

    // The record of a row of this model, else null.
    const Pack* packAt(const QModelIndex& index) const
    {
        const int row = index.row();
        if (index.model() != this || row < 0 || row >= m_packs.size() || index.column() < 0)
            return nullptr;
        return &m_packs.at(row);
    }

    // What every pack row answers alike: the record, the delegate's title, description and selection flag,
    // the shortened description as tool tip and the row height; nothing for the other roles.
    static QVariant sharedRole(int role, const Pack& pack, const QString& name, const QString& description)
    {
        switch (role) {
            case Qt::ToolTipRole:
                return shortenedDescription(description);
            case Qt::SizeHintRole:
                return QSize(0, 58);
            case Qt::UserRole:
                return QVariant::fromValue(pack);
            case Qt::UserRole + 1:
                return name;
            case Qt::UserRole + 2:
                return description;
            case Qt::UserRole + 3:
                return false;
            default:
                return {};
        }
    }

    // What a row of a list with logos answers: a text naming an index of no row; else the record's name, the
    // icon `decoration` gives for it, and the shared roles with its name and description.
    template <typename Decoration>
    QVariant rowData(const QModelIndex& index, int role, Decoration decoration) const
    {
        const Pack* pack = packAt(index);
        if (!pack)
            return QString("INVALID INDEX %1").arg(index.row());
        switch (role) {
            case Qt::DisplayRole:
                return pack->name;
            case Qt::DecorationRole:
                return decoration(*pack);
            default:
                return sharedRole(role, *pack, pack->name, pack->description);
        }
    }

    // A logo loader for the rows, a child of the model, that repaints the rows whose record `logoName` names a
    // logo once it arrived.
    template <typename LogoName>
    PackLogoLoader* makeLogoLoader(const Net::Context& net,
                                   const QString& cacheBase,
                                   const QString& jobName,
                                   PackLogoLoader::OnFailure onFailure,
                                   LogoName logoName)
    {
        auto* loader = new PackLogoLoader(net, cacheBase, jobName, onFailure, this);
        QObject::connect(loader, &PackLogoLoader::logoLoaded, this,
                         [this, logoName](const QString& logo) { repaintLogo(logo, logoName); });
        return loader;
    }

    void appendPacks(const QList<Pack>& packs)
    {
        if (packs.isEmpty())
            return;
        beginInsertRows(QModelIndex(), int(m_packs.size()), int(m_packs.size() + packs.size() - 1));
        m_packs.append(packs);
        endInsertRows();
    }

    void replacePacks(const QList<Pack>& packs)
    {
        beginResetModel();
        m_packs = packs;
        endResetModel();
    }

    // Repaints the logo of every row whose record `logoName` names `logo`.
    template <typename LogoName>
    void repaintLogo(const QString& logo, LogoName logoName)
    {
        for (int row = 0; row < m_packs.size(); ++row) {
            if (logoName(m_packs.at(row)) == logo)
                emit dataChanged(index(row), index(row), {Qt::DecorationRole});
        }
    }

    QList<Pack> m_packs;
};

}  // namespace Modpacks
