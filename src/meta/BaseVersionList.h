#pragma once

#include <QAbstractListModel>
#include <QList>

#include "tasks/Task.h"
#include "util/BaseVersion.h"

// A single-column list of versions with a fixed set of roles, a load task and a few look-ups; choosers
// show it through a VersionProxyModel.
class BaseVersionList : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BaseVersionList)
public:
    enum ModelRoles {
        VersionPointerRole = Qt::UserRole,
        VersionRole,
        VersionIdRole,
        ParentVersionRole,
        RecommendedRole,
        LatestRole,
        TypeRole,
        BranchRole,
        PathRole,
        JavaNameRole,
        JavaMajorRole,
        ArchitectureRole,
        SortRole
    };

    explicit BaseVersionList(QObject* parent = nullptr);

    virtual Task::Ptr getLoadTask(bool forceReload = false) = 0;
    virtual bool isLoaded() = 0;
    // The row must be valid.
    virtual BaseVersion::Ptr at(int row) const = 0;
    virtual int count() const = 0;
    virtual QList<int> providesRoles() const;
    // The first entry whose descriptor equals the text; empty when none does.
    virtual BaseVersion::Ptr findVersion(const QString& descriptor);
    // Row 0; empty for an empty list.
    virtual BaseVersion::Ptr getRecommended() const;
    virtual void sortVersions() = 0;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

public Q_SLOTS:
    virtual void updateListData(QList<BaseVersion::Ptr> versions) = 0;

protected:
    // "java17" reads as "Java 17"; other texts stay as they are.
    static QString javaMajorText(const QString& name);
};
