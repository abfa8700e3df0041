#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

#include "instances/InstanceTask.h"
#include "modpacks/PackFileSync.h"
#include "net/NetJob.h"
#include "tasks/PoolWork.h"
#include "tasks/Recipe.h"

namespace Meta {
class Context;
}  // namespace Meta
namespace OvxZip {
class ArchiveReader;
}  // namespace OvxZip

namespace Technic {

// Installs a Technic pack served as one archive: downloads it through the download cache (always
// revalidated), extracts it into the staging folder's game folder, puts it on disk and hands it to the pack
// processor.
class SingleZipPackInstallTask final : public InstanceTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleZipPackInstallTask)
public:
    // `net` (with its download cache) and `metadata` must outlive the task.
    SingleZipPackInstallTask(const Net::Context& net,
                             Meta::Context& metadata,
                             const QUrl& sourceUrl,
                             const QString& minecraftVersion);
    ~SingleZipPackInstallTask() override;

    QUrl sourceUrl() const { return m_sourceUrl; }
    QString minecraftVersion() const { return m_minecraftVersion; }

    bool canAbort() const override { return true; }
    // How the extracted files are put on disk before the instance is made of them.
    void setFileSync(PackFileSync::FileSync sync) { m_sync.setFileSync(std::move(sync)); }

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    // What the pool did with the archive: the extracted files (nothing on failure) and the permission warnings.
    struct Extraction
    {
        std::optional<QStringList> files;
        QStringList warnings;
    };

    // Null after failing the task.
    NetJob::Ptr makeDownload();
    void downloadProgressChanged(qint64 current, qint64 total);
    void extract(FunctionStep& step);
    void syncExtracted(FunctionStep& step);
    // Turns the extracted pack into the instance's components.
    void processExtracted(FunctionStep& step);

    const Net::Context& m_net;
    Meta::Context& m_metadata;
    // Only while the download has reported progress: the extraction and the processing cannot stop midway.
    bool m_abortable = false;
    QUrl m_sourceUrl;
    QString m_minecraftVersion;
    QString m_archivePath;
    Recipe::Ptr m_recipe;
    // What the extraction wrote.
    QStringList m_extracted;
    // The extracted files, put on disk before the install ends.
    PackFileSync m_sync{this};
    PoolWork m_work{this};
};

}  // namespace Technic
