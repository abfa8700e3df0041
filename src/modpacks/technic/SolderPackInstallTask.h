#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>

#include "instances/InstanceTask.h"
#include "modpacks/PackFileSync.h"
#include "modpacks/technic/SolderBuildRead.h"
#include "modpacks/technic/SolderPackManifest.h"
#include "net/NetJob.h"
#include "tasks/PoolWork.h"
#include "tasks/Recipe.h"

namespace Meta {
class Context;
}  // namespace Meta

namespace Technic {

// Installs one build of a pack served by a Solder server: reads the build's archive list, downloads every
// archive with its MD5 check, extracts them in list order into the staging folder's game folder and hands
// that to the pack processor.
class SolderPackInstallTask final : public InstanceTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SolderPackInstallTask)
public:
    // `net` and `metadata` must outlive the task. `solderUrl` is the server's API address without a
    // trailing slash.
    SolderPackInstallTask(const Net::Context& net,
                          Meta::Context& metadata,
                          const QUrl& solderUrl,
                          const QString& pack,
                          const QString& version,
                          const QString& minecraftVersion);
    ~SolderPackInstallTask() override;

    QUrl solderUrl() const { return m_solderUrl; }
    QString pack() const { return m_pack; }
    QString version() const { return m_version; }
    QString minecraftVersion() const { return m_minecraftVersion; }
    // Where the archives are downloaded to, as files named 0, 1, 2 and so on.
    QString outputPath() const { return m_outputDir.path(); }

    bool canAbort() const override { return true; }

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    // What the extraction wrote, and the warnings of making it usable.
    struct Extracted
    {
        QStringList files;
        QStringList permissionWarnings;
    };
    // The failure, or empty once the build's archives are known and checked.
    QString applyBuild(TechnicSolder::BuildRead read);
    NetJob::Ptr makeDownloads();
    void downloadProgressChanged(qint64 current, qint64 total);
    void extract(FunctionStep& step);
    void syncExtracted(FunctionStep& step);
    // Turns the extracted pack into the instance's components.
    void processExtracted(FunctionStep& step);

    const Net::Context& m_net;
    Meta::Context& m_metadata;
    // Only while the archive downloads have reported progress.
    bool m_abortable = false;
    Recipe::Ptr m_recipe;
    QUrl m_solderUrl;
    QString m_pack;
    QString m_version;
    QString m_minecraftVersion;
    // Removes the downloaded archives on the pool once the task is gone: a build's hundreds of megabytes would
    // hold the window while they go. Before the folder, so it acts after the extraction has let go of them.
    struct RemovedOnPool
    {
        QString path;
        ~RemovedOnPool();
    };
    RemovedOnPool m_outputRemoval;
    QTemporaryDir m_outputDir;
    TechnicSolder::PackBuild m_build;
    Extracted m_extracted;
    // The extracted files, put on disk before the install ends.
    PackFileSync m_sync{this};
    // The build's read works on its own copy of the reply; a task that goes leaves it to end alone.
    PoolWork m_reading{this};
    // The extraction takes the output folder by copy; a task that goes leaves it to end alone, in its staging folder.
    PoolWork m_work{this};
};

}  // namespace Technic
