#pragma once

#include <QByteArray>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include "instances/InstanceTask.h"
#include "modpacks/PackFileSync.h"
#include "modpacks/PackServices.h"
#include "modpacks/import/PackIcon.h"
#include "tasks/PoolWork.h"
#include "tasks/Recipe.h"

class InstanceCreationTask;
namespace OvxZip {
class ExtractZipTask;
}  // namespace OvxZip

class FlameCreationTask;

// Turns one pack archive, local or downloaded through the cache, into an instance: recognises the kind of
// pack by a marker entry, extracts it into the staging folder and hands it to the importer of that kind.

class InstanceImportTask final : public InstanceTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstanceImportTask)
public:
    enum class PackKind { Unknown = 0, Orvidex = 1, Technic = 2, Flame = 3, Modrinth = 4 };

    // `trustedSource`: the pack was picked inside the launcher (a platform browser, the community pack);
    // otherwise the player is asked before a CurseForge or Modrinth pack's files from outside the platforms are
    // installed. An exported instance or Technic archive always asks about the code and commands it brings.
    // `extraInfo` may hold "pack_id", "pack_version_id" and "original_instance_id"; a "pack_id" names a
    // platform's pack, and an archive without that platform's marker is then refused.
    InstanceImportTask(const PackServices& services,
                       const QUrl& sourceUrl,
                       bool trustedSource = false,
                       QMap<QString, QString> extraInfo = {});
    ~InstanceImportTask() override;

    QUrl sourceUrl() const { return m_sourceUrl; }
    bool trustedSource() const { return m_trustedSource; }
    QMap<QString, QString> extraInfo() const { return m_extraInfo; }
    PackKind packKind() const { return m_packKind; }
    // The task a CurseForge or Modrinth pack was handed to; null until then.
    InstanceCreationTask* creationTask() const;

    void afterCommit(bool committed, std::function<void(const QString& kept)> then) override;
    QStringList unsyncedStagedFiles() const override;
    QStringList oldFilesToTakeOut() const override;
    // How the extracted files are put on disk before the pack's importer takes them.
    void setFileSync(PackFileSync::FileSync sync) { m_sync.setFileSync(std::move(sync)); }

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    // The icons folder and the keys its list knows, for the pool to choose a free key from.
    struct IconFolderValue
    {
        QString path;
        QSet<QString> keys;
    };
    // Nothing without an icon list.
    using IconFolder = std::optional<IconFolderValue>;
    // The key an exported instance's icon has, and the icon when one was installed for it.
    struct IconChoice
    {
        QString key;
        std::optional<PackImport::InstalledIcon> installed;
    };

    struct Recognition
    {
        bool opened = false;
        PackKind kind = PackKind::Unknown;
        QString root;
        // A Technic pack's game folder, made here where the archive is read.
        bool gameFolderMade = true;
        // A CurseForge pack's manifest, read here where the walk met it.
        std::optional<QByteArray> flameManifest;
    };

    // Ends the syncs that run beside the steps, for an import that ended without them.
    void stopSyncsBeside();
    // Null after failing the task.
    Task::Ptr makeDownload();
    void recognise(FunctionStep& step);
    // The failure, or empty when the pack is one to extract.
    QString readRecognition();
    // The extraction and what makes its files ready for the importer: their permissions, their sync begun, the
    // pack's icon.
    Task::Ptr makePreparation();
    Task::Ptr makeExtraction();
    void repairPermissions(FunctionStep& step);
    // Puts the extracted files on disk beside the steps that follow.
    void startSyncingExtracted();
    // The importer of the pack's kind.
    Task::Ptr makeImporter();
    void processOrvidex(FunctionStep& step);
    void writeOrvidexSettings(FunctionStep& step);
    // A CurseForge or Modrinth pack's icon, installed before the creation task takes the key.
    void installPlatformIcon(FunctionStep& step);
    // Puts the icon installed there on disk beside the importer.
    void syncIconBeside(const PackImport::InstalledIcon& icon, const QString& folder);
    void processTechnic(FunctionStep& step);
    // A CurseForge pack's importer, made once its manifest is read from the archive.
    void readFlameManifestEarly();
    shared_qobject_ptr<FlameCreationTask> makeFlameCreation() const;
    Task::Ptr startCreation(shared_qobject_ptr<InstanceCreationTask> task);
    IconFolder iconFolder() const;
    // Tells the icon list of an icon copied into its folder.
    void showInstalledIcon(const std::optional<PackImport::InstalledIcon>& installed);
    // Asks about the files of an untrusted pack; false when the player refused (the step has ended then) or the
    // step ended while the question was open.
    bool trustedByPlayer(FunctionStep& step, const QStringList& files);

    PackServices m_services;
    QUrl m_sourceUrl;
    bool m_trustedSource;
    QString m_archivePath;
    Recipe::Ptr m_recipe;
    Recognition m_recognition;
    shared_qobject_ptr<OvxZip::ExtractZipTask> m_extraction;
    Task::Ptr m_creation;
    QPointer<InstanceCreationTask> m_importer;
    // Made before the extraction, reading the manifest meanwhile; started as the importer.
    shared_qobject_ptr<FlameCreationTask> m_earlyFlameCreation;
    PackKind m_packKind = PackKind::Unknown;
    QString m_extractionRoot;
    QMap<QString, QString> m_extraInfo;
    // The extracted files, put on disk before the importer moves them.
    PackFileSync m_sync{this};
    // Ends once they are.
    Task::Ptr m_extractedSync;
    // Ends once a platform pack's installed icon is on disk.
    Task::Ptr m_iconSync;
    // The recognition walk and the permission repair take copies of their paths; a task that goes leaves them to
    // end alone.
    PoolWork m_work{this};
    PoolWork m_iconSyncing{this};
};

namespace PackImport {
// "." gives the empty text, a leading "./" goes once; anything else stays.
QString cleanPath(const QString& path);
// What an exported instance in `root` brings that runs: the code files of its game folder, its jar mods and
// local libraries, relative to it; its component files that change what the game runs, named by component;
// and the settings of its "instance.cfg" that run programs, as "key = value".
QStringList untrustedInstanceContents(const QString& root);
}  // namespace PackImport
