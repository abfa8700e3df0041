#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

#include "net/MetaEntry.h"
#include "net/NetRequest.h"
#include "versionfiles/GradleSpecifier.h"
#include "versionfiles/MojangDownloadInfo.h"
#include "versionfiles/ProblemProvider.h"
#include "versionfiles/Rule.h"
#include "versionfiles/RuntimeContext.h"

// One file a component needs at launch: a class-path jar, a native package, a main jar, a jar mod or an
// agent. For a runtime context it says whether it applies, which native variant, where its files lie and
// which downloads bring them. A library whose names would leave its folder, or whose addresses are not
// web addresses, is broken: it reports an error problem and yields no files and no downloads.
class Library : public ProblemProvider
{
public:
    using Ptr = std::shared_ptr<Library>;

    Library() = default;
    explicit Library(const QString& name) : m_name(name) {}

    // The fields the launch profile needs; the display name and the reader's flags stay behind.
    static Ptr limitedCopy(const Ptr& base);

    GradleSpecifier name() const { return m_name; }
    void setName(const GradleSpecifier& name) { m_name = name; }
    QString repositoryUrl() const { return m_repositoryUrl; }
    void setRepositoryUrl(const QString& url) { m_repositoryUrl = url; }
    QString absoluteUrl() const { return m_absoluteUrl; }
    void setAbsoluteUrl(const QString& url) { m_absoluteUrl = url; }
    QString storedFilename() const { return m_filename; }
    void setFilename(const QString& filename) { m_filename = filename; }
    QString storedDisplayName() const { return m_displayName; }
    void setDisplayName(const QString& displayName) { m_displayName = displayName; }
    QString hint() const { return m_hint; }
    void setHint(const QString& hint) { m_hint = hint; }
    void setStoragePrefix(const QString& prefix) { m_storagePrefix = prefix; }
    bool hasExcludes() const { return m_hasExcludes; }
    void setHasExcludes(bool has) { m_hasExcludes = has; }
    QStringList extractExcludes() const { return m_extractExcludes; }
    void setExtractExcludes(const QStringList& excludes) { m_extractExcludes = excludes; }
    // Platform key ("linux", "windows-arm64") to native classifier, which may hold "${arch}".
    QMap<QString, QString> natives() const { return m_natives; }
    void setNatives(const QMap<QString, QString>& natives) { m_natives = natives; }
    bool hasRules() const { return m_hasRules; }
    void setHasRules(bool has) { m_hasRules = has; }
    QList<Rule> rules() const { return m_rules; }
    void setRules(const QList<Rule>& rules) { m_rules = rules; }
    MojangLibraryDownloadInfo::Ptr mojangDownloads() const { return m_downloads; }
    void setMojangDownloads(const MojangLibraryDownloadInfo::Ptr& downloads) { m_downloads = downloads; }

    bool isNative() const { return !m_natives.isEmpty(); }
    bool isLocal() const { return m_hint == "local"; }
    bool isAlwaysStale() const { return m_hint == "always-stale"; }

    // The last rule that decides wins; rules that all defer leave the library out.
    bool isActive(const RuntimeContext& context) const;
    // Null when no native key names the context.
    QString getCompatibleNative(const RuntimeContext& context) const;
    // The Maven-layout path below the storage prefix; a native without classifier gets "INVALID".
    QString storageSuffix(const RuntimeContext& context) const;
    QString filename(const RuntimeContext& context) const;
    QString displayName(const RuntimeContext& context) const;
    QString storagePrefix() const;
    static QString defaultStoragePrefix() { return "libraries/"; }

    // Appends the absolute paths of the library's files to the list that fits; "${arch}" natives give one
    // 32-bit and one 64-bit path. The caller has checked isActive.
    void getApplicableFiles(const RuntimeContext& context,
                            QStringList& jar,
                            QStringList& native,
                            QStringList& native32,
                            QStringList& native64,
                            const QString& overridePath) const;
    // A file the library brings into the cache base "libraries" (storage, from url); a local library's file
    // is never downloaded and has to be at localPath instead.
    struct PlannedFile
    {
        QString storage;
        QString url;
        QString sha1;
        QString localPath;
    };
    // Touches no disk; nothing for a broken library.
    QList<PlannedFile> plannedFiles(const RuntimeContext& context, const QString& overridePath) const;
    // The cached download of a planned file into its resolved entry; null when the entry is fresh, or when the
    // file would land outside the cache base.
    Net::NetRequest::Ptr downloadInto(const PlannedFile& file, const MetaEntry::Ptr& entry) const;

    QList<PatchProblem> getProblems() const override;
    ProblemSeverity getProblemSeverity() const override;

private:
    struct FileDownload
    {
        QString storage;
        QString url;
        QString sha1;
    };

    GradleSpecifier nativeName(const RuntimeContext& context) const;
    QString absolutePath(const QString& storage, const QString& overridePath) const;
    QString localFilePath(const QString& storage, const QString& overridePath) const;
    QList<FileDownload> plannedDownloads(const RuntimeContext& context, const QString& storage) const;
    bool hasPlainStorageNames() const;
    QStringList nonWebUrls() const;

    GradleSpecifier m_name;
    QString m_repositoryUrl;
    QString m_absoluteUrl;
    QString m_filename;
    QString m_displayName;
    QString m_hint;
    QString m_storagePrefix;
    bool m_hasExcludes = false;
    QStringList m_extractExcludes;
    QMap<QString, QString> m_natives;
    bool m_hasRules = false;
    QList<Rule> m_rules;
    MojangLibraryDownloadInfo::Ptr m_downloads;
};
