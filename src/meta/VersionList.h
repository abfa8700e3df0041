#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <memory>

#include "meta/BaseEntity.h"
#include "meta/BaseVersionList.h"
#include "meta/Version.h"

namespace Meta {
// Every known version of one package: the model that version choosers show and the owner of the
// entries. Entries are only ever added; a reload merges into the entries already known.
class VersionList : public BaseVersionList, public BaseEntity
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VersionList)
    Q_PROPERTY(QString uid READ uid CONSTANT)
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
public:
    using Ptr = std::shared_ptr<VersionList>;

    enum Roles { UidRole = Qt::UserRole + 100, TimeRole, RequiresRole, VersionPtrRole };

    VersionList(const QString& uid, Context& context, QObject* parent = nullptr);
    ~VersionList() override;

    Task::Ptr getLoadTask(bool forceReload = false) override;
    bool isLoaded() override { return BaseEntity::isLoaded(); }
    BaseVersion::Ptr at(int row) const override;
    int count() const override { return m_versions.size(); }
    QList<int> providesRoles() const override { return m_providedRoles; }
    BaseVersion::Ptr getRecommended() const override { return m_recommended; }
    void sortVersions() override;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString localFilename() const override;
    Reader reader() const override;
    bool hasSafeName() const override;

    void setProvidedRoles(const QList<int>& roles) { m_providedRoles = roles; }
    QString uid() const { return m_uid; }
    QString name() const { return m_name; }
    QString humanReadable() const;
    const QList<Version::Ptr>& versions() const { return m_versions; }

    // The entry for the id; a new placeholder row when no entry has it.
    Version::Ptr getVersion(const QString& id);
    bool hasVersion(const QString& id) const;
    void setName(const QString& name);

    // Brings a freshly read list into this one, in one reset: name and entries.
    void mergeRecords(const VersionListRecord& other);
    // What the package index says: name and announced hash only.
    void mergeFromIndex(const Ptr& other);

    void addExternalRecommends(const QList<QString>& recommends) { m_externalRecommends += recommends; }
    void clearExternalRecommends() { m_externalRecommends.clear(); }

    // The first recommended entry that requires exactly that parent version.
    Version::Ptr getRecommendedForParent(const QString& uid, const QString& version) const;
    // The best entry, recommended or not, that requires exactly that parent version.
    Version::Ptr getLatestForParent(const QString& uid, const QString& version) const;

public Q_SLOTS:
    void updateListData(QList<BaseVersion::Ptr>) override {}

Q_SIGNALS:
    void nameChanged(QString name);

private:
    void setupAddedVersion(int row, const Version::Ptr& version);
    void mergeNameAndHash(const Ptr& other);

    QList<Version::Ptr> m_versions;
    QStringList m_externalRecommends;
    QHash<QString, Version::Ptr> m_lookup;
    const QString m_uid;
    QString m_name;
    Version::Ptr m_recommended;
    QList<int> m_providedRoles;
    bool m_resetting = false;
};
}  // namespace Meta

Q_DECLARE_METATYPE(Meta::VersionList::Ptr)
