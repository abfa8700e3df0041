#pragma once

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

#include "filesystem/FileFacts.h"
#include "modplatform/Platform.h"
#include "modplatform/packwiz/Packwiz.h"
#include "util/SharedQObjectPtr.h"

class BaseInstance;

// What a folder entry is.
enum class ResourceType : qint32 { UNKNOWN = 0, ZIPFILE = 1, SINGLEFILE = 2, FOLDER = 3, LITEMOD = 4 };
// How the file and its packwiz metadata pair up.
enum class ResourceStatus : qint32 { INSTALLED = 0, NOT_INSTALLED = 1, NO_METADATA = 2, UNKNOWN = 3 };
// The sort keys of the folder columns.
enum class SortType : qint32 {
    NAME = 0,
    DATE = 1,
    VERSION = 2,
    ENABLED = 3,
    PACK_FORMAT = 4,
    PROVIDER = 5,
    SIZE = 6,
    SIDE = 7,
    GAME_VERSIONS = 8,
    LOADERS = 9,
    RELEASE_TYPE = 10,
    REQUIRES = 11,
    REQUIRED_BY = 12,
};
enum class EnableAction : qint32 { ENABLE = 0, DISABLE = 1, TOGGLE = 2 };

QDebug operator<<(QDebug debug, ResourceType type);
QDebug operator<<(QDebug debug, ResourceStatus status);

// One entry (file or folder) of an instance's resource folder. Its identity is its file name; a file is disabled
// by the suffix ".disabled" after its normal name.
class Resource : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Resource)
public:
    // What a disabled resource's file name ends with.
    static inline const QString disabledSuffix = QStringLiteral(".disabled");

    using Ptr = shared_qobject_ptr<Resource>;
    using PlatformPtr = std::shared_ptr<const ModPlatform::Platform>;

    explicit Resource(QObject* parent = nullptr);
    explicit Resource(const QFileInfo& file);
    ~Resource() override = default;

    void setFile(const QFileInfo& file);
    void parseFile();

    QFileInfo fileinfo() const { return m_fileInfo; }
    QDateTime dateTimeChanged() const { return m_changedDateTime; }
    QString internalId() const { return m_internalId; }
    ResourceType type() const { return m_type; }
    bool enabled() const { return m_enabled; }
    QString sizeString() const { return m_sizeText; }
    qint64 sizeInfo() const { return m_sizeValue; }
    quint64 hardLinks() const { return m_hardLinks; }
    // Where the file really is, read with it; empty when it was missing.
    QString canonicalPath() const { return m_canonicalPath; }

    virtual QString name() const;
    virtual bool valid() const { return m_type != ResourceType::UNKNOWN; }
    virtual QString homepage() const;
    // Negative, zero or positive as this sorts before, with or after `other` under the key.
    virtual int compare(const Resource& other, SortType type) const;
    virtual bool applyFilter(const QRegularExpression& filter) const;

    // The readable name of the metadata's platform, empty when that platform is not known, or "Unknown"
    // (translated) without metadata.
    QString provider() const;

    ResourceStatus status() const { return m_status; }
    void setStatus(ResourceStatus status) { m_status = status; }
    std::shared_ptr<const Packwiz::V1::Mod> metadata() const { return m_metadata; }
    // The platform the metadata names, as found in the registry of whoever read it; null when none is known.
    const PlatformPtr& metadataPlatform() const { return m_metadataPlatform; }
    void setMetadata(std::shared_ptr<Packwiz::V1::Mod>&& metadata, PlatformPtr platform);
    void setMetadata(const Packwiz::V1::Mod& metadata, PlatformPtr platform)
    {
        setMetadata(std::make_shared<Packwiz::V1::Mod>(metadata), std::move(platform));
    }

    // Translated.
    QStringList issues() const;
    bool hasIssues() const { return !m_issues.isEmpty(); }
    void updateIssues(const BaseInstance* instance);

    bool isResolving() const { return m_isResolving; }
    bool isResolved() const { return m_isResolved; }
    int resolutionTicket() const { return m_resolutionTicket; }
    void setResolving(bool resolving, int ticket)
    {
        m_isResolving = resolving;
        m_resolutionTicket = ticket;
    }

    // Renames the file to add or drop ".disabled"; true when the state changed. Never renames over a file.
    // Disk work: never on the GUI thread, where the folder model renames on its queue instead.
    bool enable(EnableAction action);
    // Whether enable can ever rename it: folders and unknown entries keep their name.
    bool canBeToggled() const { return m_type != ResourceType::UNKNOWN && m_type != ResourceType::FOLDER; }

    // What renaming a file to enable or disable it made, found apart from the resource on another thread.
    struct Renamed
    {
        bool renamed = false;
        // At the new name, its attributes read already.
        QFileInfo file;
        quint64 hardLinks = 0;
        QString canonicalPath;
    };
    // Touches nothing but the disk: renames the file at `path` to its enabled or disabled name, never over a
    // file, and reads the renamed file.
    static Renamed renameFile(const QString& path, bool enable);
    // Takes what renameFile made for this resource's file; reads nothing from the disk.
    void takeRename(const Renamed& renamed, bool enabled);
    // Removes the entry (a folder with all it holds), and its metadata file unless asked to keep it.
    bool destroy(const QDir& indexFolder, bool keepMetadata = false, bool attemptTrash = true);
    // Deletes the metadata file of the attached record only: without one nothing is deleted.
    void destroyMetadata(const QDir& indexFolder);

    // What destroying takes from the disk, taken apart from the resource so that another thread can remove it.
    struct Removal
    {
        // Empty when only the metadata goes.
        QString path;
        // Empty when the metadata stays or there is none.
        QString metadataSlug;
        bool attemptTrash = false;
    };
    // Forgets the entry (and its metadata unless kept) as destroy() does, leaving the files to removeFiles().
    Removal takeForRemoval(bool keepMetadata, bool attemptTrash);
    // Forgets only the metadata, as destroyMetadata() does.
    Removal takeMetadataForRemoval();
    // Touches nothing but the disk; true when the entry and the record that was to go with it are gone. The file
    // goes first, so a file that stays keeps its record; a record that stays is logged.
    static bool removeFiles(const QDir& indexFolder, const Removal& removal);

    // The entry is a link, or its real location is not where its path below `folder` says; reads no disk.
    bool isSymLinkUnder(const QString& folder) const;
    bool isMoreThanOneHardLink() const { return m_hardLinks > 1; }
    // The file name without ".disabled".
    QString getOriginalFileName() const;
    // What the file was when this record read it, for a check on the pool that it went or changed since (a reload
    // of the folder then replaces or drops the record); reads no disk.
    FileFacts fileFacts() const;

protected:
    // Everything the file's name and its read attributes say; `folderEntries`, `hardLinks` and `canonicalPath`
    // are read apart.
    void describeFile(qsizetype folderEntries, quint64 hardLinks, const QString& canonicalPath);

    // -1, 0 or 1 as a is less than, equal to or greater than b.
    template <typename T>
    static int threeWay(const T& a, const T& b)
    {
        return a < b ? -1 : (b < a ? 1 : 0);
    }

    // For subclasses that finish a parse.
    void setResolved(bool resolved) { m_isResolved = resolved; }

    QFileInfo m_fileInfo;
    QDateTime m_changedDateTime;
    QString m_internalId;
    // From the file name, without ".disabled" and the type suffix.
    QString m_name;
    ResourceType m_type = ResourceType::UNKNOWN;
    ResourceStatus m_status = ResourceStatus::UNKNOWN;
    std::shared_ptr<Packwiz::V1::Mod> m_metadata;
    PlatformPtr m_metadataPlatform;
    bool m_enabled = true;
    // Untranslated; translated when read.
    QStringList m_issues;
    bool m_isResolving = false;
    bool m_isResolved = false;
    int m_resolutionTicket = 0;
    QString m_sizeText;
    qint64 m_sizeValue = 0;
    quint64 m_hardLinks = 0;
    bool m_symLink = false;
    QString m_canonicalPath;
};
