#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>

#include "meta/BaseEntity.h"
#include "meta/VersionRecord.h"
#include "util/BaseVersion.h"
#include "versionfiles/Require.h"
#include "versionfiles/VersionFile.h"

class Version;

namespace Meta {
// One version of one package: what the package's version list says about it and, once its own file is
// loaded, its version file. Entries keep their identity across reloads; reloads merge into them.
class Version : public QObject, public BaseVersion, public BaseEntity
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Version)
public:
    using Ptr = std::shared_ptr<Version>;

    Version(const QString& uid, const QString& version, Context& context);
    ~Version() override;

    QString descriptor() const override { return m_version; }
    // The component's name once the version's file is loaded, else the uid.
    QString name() const override;
    QString typeString() const override { return m_type; }

    QString localFilename() const override;
    Reader reader() const override;
    bool hasSafeName() const override;

    QString uid() const { return m_uid; }
    QString version() const { return m_version; }
    QString type() const { return m_type; }
    // Seconds since 1970-01-01 00:00 UTC.
    qint64 rawTime() const { return m_time; }
    QDateTime time() const;
    const RequireSet& requirements() const { return m_requires; }
    const RequireSet& conflicts() const { return m_conflicts; }
    bool isRecommended() const { return m_recommended; }
    bool isVolatile() const { return m_volatile; }
    bool providesRecommendations() const { return m_providesRecommendations; }
    // Null until the version's own file is loaded; it also holds the managed Java runtimes.
    VersionFile::Ptr data() const { return m_data; }
    ::Version toComparableVersion() const;

    void setType(const QString& type);
    void setTime(qint64 seconds);
    void setRequires(const RequireSet& requirements, const RequireSet& conflicts);
    void setRecommended(bool recommended) { m_recommended = recommended; }
    void setVolatile(bool isVolatile) { m_volatile = isVolatile; }
    void setData(const VersionFile::Ptr& data) { m_data = data; }
    // Only entries read from a version list may change another entry's recommendation in a merge.
    void setProvidesRecommendations() { m_providesRecommendations = true; }

    // Takes over what a version list says of this version.
    void mergeFromList(const VersionRecord& other);
    // Takes over a version's own file: the list's fields, then its version file when it has one.
    void merge(const VersionRecord& other);

Q_SIGNALS:
    void typeChanged();
    void timeChanged();
    void requiresChanged();

private:
    bool m_providesRecommendations = false;
    bool m_recommended = false;
    const QString m_uid;
    const QString m_version;
    QString m_type;
    qint64 m_time = 0;
    RequireSet m_requires;
    RequireSet m_conflicts;
    bool m_volatile = false;
    VersionFile::Ptr m_data;
};
}  // namespace Meta

Q_DECLARE_METATYPE(Meta::Version::Ptr)
