#include "ManifestDownloadTask.h"

#include "java/download/RuntimeLayout.h"
#include "net/ChecksumValidator.h"
#include "net/Download.h"
#include "net/NetContext.h"
#include "net/NetJob.h"

namespace Java {

void ManifestDownloadTask::startDownload()
{
    if (!m_net.network()) {
        emitFailed(tr("Java cannot be downloaded: no network access is set up"));
        return;
    }
    auto [download, data] = Net::Download::makeByteArray(m_url);
    download->addValidator(makeChecksumValidator());
    auto job = makeShared<NetJob>("JRE::DownloadJava", m_net);
    job->addNetAction(download);
    runInner(job, [this, data = data] { layOut(*data); });
}

void ManifestDownloadTask::layOut(const QByteArray& data)
{
    setStatus(tr("Creating the Java folders"));
    auto manifest = std::make_shared<RuntimeManifest>();
    runStep([data, root = stagingPath(),
             manifest](const std::stop_token& stop) { return layOutRuntime(data, root, *manifest, stop); },
            [this, manifest] {
                m_manifest = std::move(*manifest);
                downloadFiles();
            });
}

void ManifestDownloadTask::downloadFiles()
{
    auto job = makeShared<NetJob>("JRE::FileDownload", m_net);
    for (const RuntimeManifest::File& file : std::as_const(m_manifest.files)) {
        auto download = Net::Download::makeFile(file.url, file.path);
        download->addValidator(
            new Net::ChecksumValidator(QCryptographicHash::Sha1, QString::fromLatin1(file.sha1.toHex())));
        job->addNetAction(download);
    }
    runInner(job, [this] { finishFiles(); });
}

void ManifestDownloadTask::finishFiles()
{
    setStatus(tr("Installing Java"));
    runStep([manifest = m_manifest,
             root = stagingPath()](const std::stop_token& stop) { return finishRuntimeFiles(manifest, root, stop); },
            [this] { install(); });
}
}  // namespace Java
