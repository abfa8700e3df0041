#include "BaseVersionList.h"

namespace {
const bool g_baseVersionTypesRegistered = [] {
    qRegisterMetaType<BaseVersion::Ptr>("BaseVersion::Ptr");
    qRegisterMetaType<QList<BaseVersion::Ptr>>("QList<BaseVersion::Ptr>");
    return true;
}();
}  // namespace

BaseVersionList::BaseVersionList(QObject* parent) : QAbstractListModel(parent) {}

QList<int> BaseVersionList::providesRoles() const
{
    return {VersionPointerRole, VersionRole, VersionIdRole, TypeRole};
}

BaseVersion::Ptr BaseVersionList::findVersion(const QString& descriptor)
{
    for (int row = 0; row < count(); ++row) {
        BaseVersion::Ptr version = at(row);
        if (version->descriptor() == descriptor)
            return version;
    }
    return {};
}

BaseVersion::Ptr BaseVersionList::getRecommended() const
{
    return count() > 0 ? at(0) : BaseVersion::Ptr();
}

int BaseVersionList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

int BaseVersionList::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QString BaseVersionList::javaMajorText(const QString& name)
{
    return name.startsWith("java") ? "Java " + name.mid(4) : name;
}

QVariant BaseVersionList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const BaseVersion::Ptr version = at(index.row());
    switch (role) {
        case VersionPointerRole:
            return QVariant::fromValue(version);
        case VersionRole:
            return version->name();
        case VersionIdRole:
            return version->descriptor();
        case TypeRole:
            return version->typeString();
        case JavaMajorRole:
            return javaMajorText(version->name());
        default:
            return {};
    }
}

QHash<int, QByteArray> BaseVersionList::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(VersionRole, "version");
    names.insert(VersionIdRole, "versionId");
    names.insert(ParentVersionRole, "parentGameVersion");
    names.insert(RecommendedRole, "recommended");
    names.insert(LatestRole, "latest");
    names.insert(TypeRole, "type");
    names.insert(BranchRole, "branch");
    names.insert(PathRole, "path");
    names.insert(JavaNameRole, "javaName");
    names.insert(JavaMajorRole, "javaMajor");
    names.insert(ArchitectureRole, "architecture");
    return names;
}
