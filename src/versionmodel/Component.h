#pragma once

#include <QDateTime>
#include <QDebug>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "versionfiles/ProblemProvider.h"
#include "versionfiles/Require.h"
#include "versionfiles/VersionFile.h"
#include "versionmodel/ModLoaderType.h"
#include "versionmodel/UpdateAction.h"

class LaunchProfile;
class PackProfile;

namespace Meta {
class Version;
class VersionList;
}  // namespace Meta

// A metadata version that finished loading and holds its version file.
bool isLoadedVersion(const std::shared_ptr<Meta::Version>& version);

// One entry of a game instance's component list: what was asked for (stored in the pack file), what was
// cached from its version file (so the list shows before any metadata loads) and what it is bound to: a
// version of the metadata index or a local patch file.
class Component : public QObject, public ProblemProvider
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Component)
public:
    struct ModloaderMapEntry
    {
        ModPlatform::ModLoaderType type;
        QStringList knownConflictingComponents;
    };
    static const QMap<QString, ModloaderMapEntry> KNOWN_MODLOADERS;

    Component(PackProfile* parent, const QString& uid);
    // A component that exists only as a local patch.
    Component(PackProfile* parent, const QString& uid, VersionFile::Ptr file);

    QString getID() const { return m_uid; }
    QString getName() const { return m_cachedName.isEmpty() ? m_uid : m_cachedName; }
    QString getVersion() const { return m_cachedVersion; }
    // Empty when the uid cannot name a file.
    QString getFilename() const;
    QDateTime getReleaseDateTime() const;
    std::shared_ptr<Meta::Version> getMeta() const { return m_metaVersion; }
    VersionFile::Ptr getVersionFile() const;
    std::shared_ptr<Meta::VersionList> getVersionList() const;
    int getOrder() const;

    bool isEnabled() const { return !canBeDisabled() || !m_disabled; }
    bool canBeDisabled() const { return !m_dependencyOnly && !m_important; }
    bool isRemovable() const { return !m_important; }
    bool isCustom() const { return m_file != nullptr; }
    bool isCustomizable() const;
    bool isRevertible() const;
    bool isMoveable() const { return true; }
    // Counts the entries the package's version list knows now; load the list first to count them all.
    bool isVersionChangeable() const;
    bool isKnownModloader() const { return KNOWN_MODLOADERS.contains(m_uid); }
    QStringList knownConflictingComponents() const;

    QList<PatchProblem> getProblems() const override;
    ProblemSeverity getProblemSeverity() const override;

    UpdateAction getUpdateAction() const { return m_updateAction; }
    void setUpdateAction(const UpdateAction& action) { m_updateAction = action; }
    void clearUpdateAction() { m_updateAction = std::monostate{}; }

    void setOrder(int order);
    bool setEnabled(bool state);
    void setImportant(bool state);
    void setVersion(const QString& version);
    void updateCachedData();
    // Whether binding the metadata version needs its load first: the component is unbound and the entry
    // for its requested version is not loaded.
    bool needsMetaLoad() const { return !m_loaded && !isLoadedVersion(m_metaVersion); }
    // Binds the index's entry for `version` (the one whose load ended, loaded or not) unless the component
    // is bound or holds a loaded entry already.
    void bindMeta(const QString& version);
    // Makes the component's version file its own and answers it, for the list to write to getFilename();
    // null when it cannot.
    VersionFile::Ptr customize();
    // Binds the metadata version again; the list removes the file.
    bool revert();
    void applyTo(LaunchProfile* profile) const;

    void addComponentProblem(ProblemSeverity severity, const QString& description);
    void resetComponentProblems();

Q_SIGNALS:
    // What the component list file holds of it changed.
    void dataChanged();
    // Its problems changed, which no file holds: a resolution finds them again.
    void problemsChanged();

private:
    // Binds the index's entry for (uid, version) when it is loaded, else leaves the component unbound.
    void bindIndexEntry(const QString& version);

public:
    // Stored in the pack file; the reader and the update task fill them directly.
    PackProfile* const m_parent;
    const QString m_uid;
    QString m_version;
    bool m_dependencyOnly = false;
    bool m_important = false;
    bool m_disabled = false;
    QString m_cachedName;
    QString m_cachedVersion;
    Meta::RequireSet m_cachedRequires;
    Meta::RequireSet m_cachedConflicts;
    bool m_cachedVolatile = false;

    bool m_orderOverride = false;
    int m_order = 0;
    std::shared_ptr<Meta::Version> m_metaVersion;
    VersionFile::Ptr m_file;
    bool m_loaded = false;

private:
    QList<PatchProblem> m_componentProblems;
    ProblemSeverity m_componentProblemSeverity = ProblemSeverity::None;
    UpdateAction m_updateAction;
};

QDebug operator<<(QDebug debug, const Component& component);
