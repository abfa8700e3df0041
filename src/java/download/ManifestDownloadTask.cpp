#include "ManifestDownloadTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include "java/JavaUtils.h"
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
    runInner(job, [this, data = data] { downloadFiles(*data); });
}

void ManifestDownloadTask::downloadFiles(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        qCWarning(javaLogC) << "Error while parsing JSON response at" << error.offset
                            << "reason:" << error.errorString();
        qCWarning(javaLogC) << data;
        emitFailed(tr("The Java runtime's file list could not be read."));
        return;
    }
    if (const QString refusal = readRuntimeManifest(document.object(), stagingPath(), m_manifest); !refusal.isEmpty()) {
        emitFailed(refusal);
        return;
    }
    for (const QString& folder : m_manifest.folders) {
        if (!QDir().mkpath(folder)) {
            emitFailed(tr("Could not create the folder %1").arg(folder));
            return;
        }
    }
    auto job = makeShared<NetJob>("JRE::FileDownload", m_net);
    for (const RuntimeManifest::File& file : m_manifest.files) {
        auto download = Net::Download::makeFile(file.url, file.path);
        download->addValidator(
            new Net::ChecksumValidator(QCryptographicHash::Sha1, QString::fromLatin1(file.sha1.toHex())));
        job->addNetAction(download);
    }
    runInner(job, [this] { finishFiles(); });
}

void ManifestDownloadTask::finishFiles()
{
    for (const RuntimeManifest::File& file : m_manifest.files) {
        if (!file.executable)
            continue;
        QFile::setPermissions(file.path, QFile::permissions(file.path) | QFile::ExeOwner | QFile::ExeUser |
                                             QFile::ExeGroup | QFile::ExeOther);
    }
    // Links last: no file or folder above was made through one.
    for (const RuntimeManifest::Link& link : m_manifest.links) {
        if (!QDir().mkpath(QFileInfo(link.path).absolutePath()) || !QFile::link(link.target, link.path)) {
            emitFailed(tr("Could not create the link %1").arg(link.path));
            return;
        }
    }
    install();
}
}  // namespace Java
