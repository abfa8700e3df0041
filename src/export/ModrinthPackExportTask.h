#pragma once

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "export/PackFileWalk.h"
#include "modplatform/ModIndex.h"
#include "tasks/ChildSlot.h"
#include "tasks/PoolWork.h"

class BaseInstance;
class MinecraftInstance;
namespace Net {
class Context;
}  // namespace Net

// Writes one instance as a Modrinth pack: "modrinth.index.json" lists the files that their packwiz metadata
// or Modrinth vouch for as downloads; every other file goes under "overrides/".
class ModrinthPackExportTask final : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModrinthPackExportTask)
public:
    // True: leave the file out of the pack. Runs on a pool thread while the files are collected; what it reads
    // must stay as it is meanwhile.
    using Filter = std::function<bool(const QFileInfo&)>;

    struct ResolvedFile
    {
        QString sha1;
        QString sha512;
        QString url;
        qint64 size = 0;
        ModPlatform::Side side = ModPlatform::Side::NoSide;
    };

    // Only files below these folders, and with these extensions (or with ".disabled" after them), can become
    // downloads.
    static const QStringList PREFIXES;
    static const QStringList FILE_EXTENSIONS;

    // `net` (not owned) outlives the task; an instance that goes while it runs ends it failed, with nothing
    // written.
    ModrinthPackExportTask(const QString& name,
                           const QString& version,
                           const QString& summary,
                           bool optionalFiles,
                           BaseInstance* instance,
                           const QString& output,
                           Filter filter,
                           const Net::Context& net);
    ~ModrinthPackExportTask() override;

    // The entries Modrinth's reply to a look-up by SHA-512 gives for the pending files (relative path to
    // SHA-512): only downloads on a trusted http(s) host with a SHA-1 and a whole, non-negative size.
    static QMap<QString, ResolvedFile> readVersionFiles(const QJsonObject& versions,
                                                        const QMap<QString, QString>& pending,
                                                        const QStringList& trustedHosts);

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    // The hosts whose addresses may stand in the index.
    static QStringList trustedHosts(const Net::Context& net);
    // One candidate file on its way to the pool and back.
    struct HashJob
    {
        QString relative;
        QString path;
        // Set when the metadata names a trusted download; the SHA-1 is then computed too.
        QString metadataUrl;
        // The digest the metadata gives for that download; only matching bytes may be taken from it.
        QString metadataHashFormat;
        QString metadataHash;
        bool metadataMatches = false;
        ModPlatform::Side side = ModPlatform::Side::NoSide;
        QString sha1;
        QString sha512;
        qint64 size = 0;
        bool read = false;
    };

    void collectFiles();
    void filesCollected(const PoolOutcome<PackFileWalk::Found>& outcome);
    void instanceGone();
    void collectHashes();
    void hashesCollected(const QList<HashJob>& jobs);
    void makeApiRequest();
    void parseApiResponse(const QByteArray& response);
    void buildZip();
    QByteArray generateIndex() const;

    QString m_name;
    QString m_version;
    QString m_summary;
    bool m_optionalFiles;
    QPointer<BaseInstance> m_instance;
    QPointer<MinecraftInstance> m_minecraftInstance;
    QDir m_gameRoot;
    QString m_output;
    Filter m_filter;
    const Net::Context& m_net;
    QStringList m_trustedHosts;

    QList<QFileInfo> m_collectedFiles;
    QMap<QString, QString> m_pendingHashes;
    QMap<QString, ResolvedFile> m_resolvedFiles;
    Task::ChildSlot m_currentTask{this};
    std::shared_ptr<QByteArray> m_response;
    // Last: they wait for the walk of the game folder and the hashing run before the rest goes.
    PoolWork m_collecting{this};
    PoolWork m_hashing{this};
};
