#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <memory>

#include "meta/BaseEntity.h"
#include "meta/VersionList.h"

namespace Meta {
// The packages the metadata server publishes, one row per package. It hands out version lists and
// versions by uid (placeholders until loaded), merges every package index read into the lists it already
// has, and builds the task that loads one version with what it needs.
class Index : public QAbstractListModel, public BaseEntity
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Index)
public:
    enum Roles { PackageUidRole = Qt::UserRole, PackageNameRole, VersionListRole };

    explicit Index(Context& context, QObject* parent = nullptr);
    Index(Context& context, const QList<VersionList::Ptr>& lists, QObject* parent = nullptr);
    ~Index() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    QString localFilename() const override { return "index.json"; }
    Reader reader() const override;

    bool hasUid(const QString& uid) const;
    // The list of the package; a new, empty row when the uid is unknown.
    VersionList::Ptr get(const QString& uid);
    Version::Ptr get(const QString& uid, const QString& version);
    // Not started. Online: the index (unless fetched in this run and not forced), the list, the version;
    // offline: the version alone. Once it ended, get(uid, version) is the entry, loaded or not: work that
    // needs it chains this task rather than waiting for it.
    Task::Ptr loadVersion(const QString& uid,
                          const QString& version,
                          Net::Mode mode = Net::Mode::Online,
                          bool force = false);
    // Not started. For a launch with everything in place: the version from the local copies that the index's
    // own copy vouches for, with the index asked alongside; else as loadVersion online.
    Task::Ptr loadVersionFromCopies(const QString& uid, const QString& version);

    void merge(const std::shared_ptr<Index>& other);
    QList<VersionList::Ptr> lists() const { return m_lists; }

private:
    void connectVersionList(int row, const VersionList::Ptr& list);

    QList<VersionList::Ptr> m_lists;
    QHash<QString, VersionList::Ptr> m_listsByUid;
};
}  // namespace Meta
