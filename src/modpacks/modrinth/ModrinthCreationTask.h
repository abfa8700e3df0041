#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QQueue>
#include <QString>
#include <QUrl>

#include <vector>

#include "instances/InstanceCreationTask.h"
#include "modpacks/PackServices.h"

class BaseInstance;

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

protected:
    std::unique_ptr<BaseInstance> createInstance() override;

private:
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
};
