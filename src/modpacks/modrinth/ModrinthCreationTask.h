#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QHash>
#include <QQueue>
#include <QString>
#include <QUrl>

#include <vector>

#include "instances/InstanceCreationTask.h"
#include "modpacks/PackServices.h"

class BaseInstance;
class MinecraftInstance;
class Resource;
namespace Net {
class NetRequest;
}  // namespace Net

// Creates an instance from an extracted Modrinth pack, or updates the instance an earlier version of the pack
// made.
class ModrinthCreationTask final : public InstanceCreationTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModrinthCreationTask)
public:
    // One file of the pack to download.
    struct File
    {
        QString path;
        QCryptographicHash::Algorithm hashAlgorithm = QCryptographicHash::Sha512;
        QByteArray hash;
        // Tried from the front.
        QQueue<QUrl> downloads;
        bool required = true;
    };

    ModrinthCreationTask(const PackServices& services,
                         const QString& stagingPath,
                         SettingsObject* globalSettings,
                         bool trustedSource,
                         const QString& managedId,
                         const QString& managedVersionId = {},
                         const QString& originalInstanceId = {});
    ~ModrinthCreationTask() override;

    bool trustedSource() const { return m_trustedSource; }
    QString managedId() const { return m_managedId; }
    QString managedVersionId() const { return m_managedVersionId; }
    QString managedName() const { return m_managedName; }
    QString minecraftVersion() const { return m_minecraftVersion; }
    QString fabricVersion() const { return m_fabricVersion; }
    QString quiltVersion() const { return m_quiltVersion; }
    QString forgeVersion() const { return m_forgeVersion; }
    QString neoforgeVersion() const { return m_neoforgeVersion; }
    QString errorMessage() const { return m_errorMessage; }

    // Reads the pack index at `indexPath`, appending its files to `files`. With `readPackData` it also takes
    // the pack's name, version id and dependencies; with `askOptional` the player chooses the optional files,
    // else they are installed disabled. False when the index cannot be used (the error message says why) or
    // the player cancelled (the task is then being aborted).
    bool parseManifest(const QString& indexPath, std::vector<File>& files, bool readPackData, bool askOptional);
    // True when the pack may be installed: it is trusted, or every file comes from Modrinth's file host over
    // https, or the player trusts the files that do not.
    bool promptForUntrustedMods();

public Q_SLOTS:
    bool abort() override;

protected:
    void startCreation() override;

private:
    // The instance with its settings and components, or null with the error message set.
    std::unique_ptr<MinecraftInstance> prepareInstance();
    // Downloads the files through `urlIndex` of each record that has one; false when a path is refused.
    bool startDownloads(int urlIndex, const QList<int>& records);
    void downloadsFinished(int urlIndex);
    void ensureMetadata();
    void failCreation(const QString& reason);

    PackServices m_services;
    bool m_trustedSource;
    QString m_managedId;
    QString m_managedVersionId;
    QString m_managedName;
    QString m_minecraftVersion;
    QString m_fabricVersion;
    QString m_quiltVersion;
    QString m_forgeVersion;
    QString m_neoforgeVersion;
    std::vector<File> m_files;
    QString m_loader;
    QString m_rootPath = "minecraft";
    // The instance being built, until the downloads and the metadata are done.
    std::unique_ptr<MinecraftInstance> m_instance;
    Task::Ptr m_runningTask;
    // The record each request of the running download job fetches.
    QHash<const Net::NetRequest*, int> m_requestFile;
    // The mod records the metadata step writes for, by SHA-512 digest; owned.
    QHash<QString, Resource*> m_mods;
};
