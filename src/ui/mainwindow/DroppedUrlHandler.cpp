/*
 * Carries out what DroppedLink::read() finds in each link: it shows an error, passes on a sign-in
 * reply, or obtains a file and hands it to the resource importer. A platform file is first looked
 * up to get its address, then downloaded like other web links; a local file skips both steps. The
 * importer answers by signal, and a file that is no resource goes on to the instance actions.
 * Platform ids wait in m_extraInfo under the file's path in the meantime, so the path handed to
 * the importer must be the one it reports back.
 */
#include "DroppedUrlHandler.h"

#include <QDebug>
#include <QDir>
#include <QMessageBox>

#include "base/BuildConfig.h"
#include "instances/InstanceList.h"
#include "modpacks/PackFiles.h"
#include "modplatform/ModIndex.h"
#include "modplatform/PlatformRegistry.h"
#include "net/ApiDownload.h"
#include "net/FailureText.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "net/NetJob.h"
#include "net/WebAddress.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/mainwindow/DroppedLink.h"
#include "ui/mainwindow/InstanceActions.h"
#include "ui/mainwindow/MainWindowHost.h"
#include "ui/resourcepages/LocalResourceImporter.h"

DroppedUrlHandler::DroppedUrlHandler(MainWindowHost* host, QWidget* window, InstanceActions* actions)
    : QObject(window)
    , m_host(host)
    , m_window(window)
    , m_actions(actions)
    , m_resources(
          new LocalResourceImporter(host->instances(), host->settings(), host->icons(), host->resourceKinds(), window))
{
    // Makes the handler the importer's owner, so the two end together.
    m_resources->setParent(this);
    // take() removes the ids as it passes them on, and gives an empty map for a file that came
    // without any.
    connect(m_resources, &LocalResourceImporter::notAResource, this,
            [this](const QString& path) { m_actions->addInstanceFrom(path, m_extraInfo.take(path)); });
    // A file the importer dealt with needs its ids no more; left behind, they would be attached to
    // a later import from the same path.
    connect(m_resources, &LocalResourceImporter::handled, this,
            [this](const QString& path) { m_extraInfo.remove(path); });
}

void DroppedUrlHandler::showBox(const QString& title, const QString& text)
{
    // show() returns at once, so the box is left to delete itself on closing and the caller can go
    // on with the next link.
    QMessageBox* box = CustomMessageBox::selectable(m_window, title, text, QMessageBox::Critical, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

void DroppedUrlHandler::process(const QList<QUrl>& urls)
{
    // One link that fails or is refused leaves the others to be handled.
    for (const QUrl& url : urls)
        processOne(url);
}

void DroppedUrlHandler::processOne(const QUrl& url)
{
    const DroppedLink::Reading reading = DroppedLink::read(url, BuildConfig.binaryName, m_host->platforms());
    if (!reading.log.isEmpty())
        qDebug().noquote() << reading.log;
    if (reading.kind != DroppedLink::Kind::Skip)
        qDebug() << "Processing" << url;

    QMap<QString, QString> extraInfo;
    std::optional<LocalResourceImporter::Record> record;
    QUrl link;
    switch (reading.kind) {
        case DroppedLink::Kind::Skip:
            return;
        case DroppedLink::Kind::Refused:
            showBox(tr("Error"), reading.error);
            return;
        case DroppedLink::Kind::SignInReply:
            m_host->deliverSignInReply(reading.reply);
            return;
        case DroppedLink::Kind::PlatformFile: {
            // These ids matter if the file turns out to be a pack: they reach addInstanceFrom()
            // through m_extraInfo. The record set below serves the other case, a single resource.
            extraInfo = {{"pack_id", reading.addonId}, {"pack_version_id", reading.fileId}};
            const auto resolved = resolvePlatformFile(reading.platformId, reading.addonId, reading.fileId);
            if (!resolved)
                return;
            link = resolved->download;
            record = resolved->record;
            break;
        }
        case DroppedLink::Kind::ImportLink: {
            // The host is shown apart from the full address, so the player can see where the pack
            // comes from even when the address is long.
            const auto answer =
                QMessageBox::question(m_window, tr("Install modpack"),
                                      tr("Do you want to download and import a modpack from:\n%1\n\nURL:\n%2")
                                          .arg(reading.url.host(), reading.url.toString()),
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
            if (answer != QMessageBox::Yes)
                return;
            link = reading.url;
            break;
        }
        case DroppedLink::Kind::Download:
            link = reading.url;
            break;
        case DroppedLink::Kind::LocalFile:
            handleLocalFile(QDir::toNativeSeparators(reading.url.toLocalFile()), extraInfo);
            return;
    }
    // Only a platform file brings ids and a record here; for the other two kinds both are still
    // empty.
    if (const auto path = download(link))
        handleLocalFile(QDir::toNativeSeparators(*path), extraInfo, record);
}

// Asks the platform for the file's details and returns its web address with the record to keep for
// it. An empty result means that this link ends here, whether the lookup could not start, failed,
// was aborted or gave no usable address.
std::optional<DroppedUrlHandler::LinkedFile> DroppedUrlHandler::resolvePlatformFile(const QString& platformId,
                                                                                    const QString& addonId,
                                                                                    const QString& fileId)
{
    const Net::Context* net = m_host->net();
    const ModPlatform::PlatformRegistry* platforms = m_host->platforms();
    const auto platform = platforms ? platforms->find(platformId) : nullptr;
    if (!net || !platform)
        return std::nullopt;
    auto [job, response] = platform->lookUpLinkedFile(*net, {addonId, fileId});
    if (!job) {
        qDebug() << "Invalid" << platformId << "link:" << addonId << fileId;
        return std::nullopt;
    }
    // The success handler writes to this local variable by reference, so execWithTask() must not
    // return before the task has ended.
    std::optional<LinkedFile> result;
    // The handler holds a plain pointer to the job; a shared one stored in the job's own
    // connection would keep the job alive for good.
    connect(job.get(), &Task::failed, this,
            [this, failed = job.get(), name = platform->readableName()](const QString& reason) {
                if (!failed->failureAnswered())
                    showBox(tr("Error"), Net::doingFailed(tr("Could not look up the %1 file").arg(name), reason));
            });
    connect(job.get(), &Task::succeeded, this, [this, platform, response = response, &result] {
        qDebug() << "Returned" << platform->id() << "file Json:\n" << *response;
        QString error;
        const std::optional<ModPlatform::IndexedVersion> file = platform->readLinkedFile(*response, &error);
        if (!file) {
            showBox(tr("Error"), error);
            return;
        }
        // Tolerant parsing mends small flaws in the address, such as a space, which becomes %20.
        const QUrl download(file->downloadUrl, QUrl::TolerantMode);
        // A file may be described without a usable address. An empty one fails this check too, and
        // the player is told to fetch the file by hand.
        if (!Net::isWebAddress(download)) {
            showBox(tr("Error"),
                    tr("The modpack, mod, or resource %1 is blocked for third-parties! Please download it manually.")
                        .arg(file->fileName));
            return;
        }
        result = LinkedFile{download, {platform->provider(), *file}};
    });
    ProgressDialog progress(m_window);
    progress.setSkipButton(true, tr("Abort"));
    // The handlers are connected before this call, since the task's outcome is reported while it
    // runs.
    progress.execWithTask(job.get());
    return result;
}

// Fetches the link into the download cache and returns the path of the cached file, or nothing if
// there is no cache, the link is invalid or the download did not succeed.
std::optional<QString> DroppedUrlHandler::download(const QUrl& link)
{
    const Net::Context* net = m_host->net();
    HttpMetaCache* cache = net ? net->metacache() : nullptr;
    if (!link.isValid() || !cache)
        return std::nullopt;
    // Fetched again every time; a cached copy makes the request conditional.
    MetaEntry::Ptr entry = cache->revalidationEntry("general", PackFiles::cacheKeyOf(link));
    if (entry->getFullPath().isEmpty()) {
        showBox(tr("Error"), tr("%1 cannot be stored in the download cache.").arg(link.fileName()));
        return std::nullopt;
    }
    auto job = makeShared<NetJob>(tr("Modpack download"), *net);
    job->addNetAction(Net::ApiDownload::makeCached(link, entry));
    // The entry's path is known before the download starts, so it can't tell success from failure.
    // Without this flag, a copy left from an earlier download could be handed on after a failed or
    // aborted one.
    bool downloaded = false;
    connect(job.get(), &Task::succeeded, this, [&downloaded] { downloaded = true; });
    connect(job.get(), &Task::failed, this, [this, failed = job.get(), name = link.fileName()](const QString& reason) {
        if (!failed->failureAnswered())
            showBox(tr("Error"), Net::doingFailed(tr("Could not download %1").arg(name), reason));
    });
    ProgressDialog progress(m_window);
    progress.setSkipButton(true, tr("Abort"));
    progress.execWithTask(job.get());
    if (!downloaded)
        return std::nullopt;
    return entry->getFullPath();
}

void DroppedUrlHandler::handleLocalFile(const QString& path,
                                        const QMap<QString, QString>& extraInfo,
                                        const std::optional<LocalResourceImporter::Record>& record)
{
    // A file that is not there is left out on the pool.
    if (path.isEmpty()) {
        qDebug() << "Ignoring invalid path" << path;
        return;
    }
    // Stored before the import starts, because the importer's signals look the ids up by this
    // path. A file without ids gets no entry.
    if (!extraInfo.isEmpty())
        m_extraInfo.insert(path, extraInfo);
    // Told apart on the pool; a resource goes into an instance the player picks, with the platform's record of it,
    // anything else is imported.
    if (record)
        m_resources->import(path, *record);
    else
        m_resources->import(path);
}
