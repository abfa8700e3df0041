#pragma once

#include "meta/BaseVersionList.h"
#include "meta/Version.h"
#include "versionfiles/JavaMetadata.h"

namespace Java {
// True when `right` is older than `left`: sorting with it lists the newest build first.
bool sortJavas(const BaseVersion::Ptr& left, const BaseVersion::Ptr& right);

// The runtime builds of one metadata version (one vendor's Java major line) that fit this machine, newest
// first. The rows come only from the version's file; the list is rebuilt after each run of its load task.
class VersionList : public BaseVersionList
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VersionList)
public:
    explicit VersionList(Meta::Version::Ptr version, QObject* parent = nullptr);
    ~VersionList() override;

    QVariant data(const QModelIndex& index, int role) const override;

    Task::Ptr getLoadTask(bool forceReload = false) override;
    bool isLoaded() override;
    BaseVersion::Ptr at(int row) const override;
    int count() const override { return int(m_rows.size()); }
    QList<int> providesRoles() const override;
    void sortVersions() override;

public Q_SLOTS:
    void updateListData(QList<BaseVersion::Ptr>) override {}

private:
    Meta::Version::Ptr m_version;
    QList<MetadataPtr> m_rows;
};
}  // namespace Java
