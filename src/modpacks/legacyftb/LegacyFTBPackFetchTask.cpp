/*
 * Fetches pack lists as XML and turns their "modpack" elements into Modpack records. The public
 * and third party lists share one job and are parsed together once both have arrived, while each
 * private code gets a job of its own, so one code failing leaves the others running. Response
 * bodies live only as long as their requests, so a success handler parses before it lets go of its
 * job.
 */
#include "LegacyFTBPackFetchTask.h"

#include <QXmlStreamReader>

#include "filesystem/ConfinedPath.h"
#include "modpacks/ModpackLogging.h"
#include "modpacks/legacyftb/LegacyFTBUrls.h"
#include "net/ApiDownload.h"
#include "net/FailureText.h"

namespace LegacyFTB {
namespace {
Modpack readLegacyFtbPack(const QXmlStreamAttributes& attributes, PackType type)
{
    const auto value = [&attributes](const char* name) { return attributes.value(QLatin1String(name)).toString(); };
    Modpack pack;
    pack.name = value("name");
    pack.version = value("version");
    pack.mcVersion = value("mcVersion");
    pack.description = value("description");
    pack.mods = value("mods");
    pack.logo = value("logo");
    pack.oldVersions = value("oldVersions").split(';');
    // Splitting an empty or absent attribute still yields one empty entry, so a pack without old
    // versions counts as repaired too. "1.2;;1.1" leaves 1.2 and 1.1.
    if (pack.oldVersions.removeAll(QString()) > 0) {
        pack.repaired = true;
        qCWarning(modpackLogC) << "Removed some empty versions from" << pack.name;
    }
    // With nothing left, the current version stands in: old versions ";" and version "3.0" give a
    // list holding just 3.0, repaired but not broken.
    if (pack.oldVersions.isEmpty()) {
        if (!pack.version.isEmpty()) {
            pack.oldVersions.append(pack.version);
            qCWarning(modpackLogC).noquote()
                << "Added current version to oldVersions because oldVersions was empty! (" + pack.name + ")";
        } else {
            pack.broken = true;
            qCWarning(modpackLogC) << "Broken pack:" << pack.name << "=> No valid version!";
        }
    }
    pack.author = value("author");
    pack.dir = value("dir");
    pack.url = value("url");
    pack.type = type;
    return pack;
}
}  // namespace

PackFetchTask::PackFetchTask(const Net::Context& network) : m_network(network) {}

PackFetchTask::~PackFetchTask()
{
    // Whoever listened is going too: the jobs end quietly.
    QList<NetJob::Ptr> jobs = m_privateJobs;
    if (m_listJob)
        jobs.append(m_listJob);
    for (const NetJob::Ptr& job : jobs) {
        // Disconnected before the abort: the aborted handler would otherwise emit from an object
        // being destroyed and change m_privateJobs.
        disconnect(job.get(), nullptr, this, nullptr);
        job->abort();
    }
}

void PackFetchTask::fetch()
{
    // Parsing appends to these lists, so a second fetch would show the packs of the first one
    // again.
    m_publicPacks.clear();
    m_thirdPartyPacks.clear();
    // A job that failed or was aborted is still held here as well, since only fileDownloadFinished
    // lets go of it. Cutting the connections first keeps a replaced fetch from reporting over the
    // new one.
    if (m_listJob) {
        disconnect(m_listJob.get(), nullptr, this, nullptr);
        m_listJob->abort();
    }

    m_listJob = makeShared<NetJob>("LegacyFTB::ModpackFetch", m_network);
    const QUrl publicUrl = cdnUrl(m_network, "static/modpacks.xml");
    qCDebug(modpackLogC) << "Downloading public version info from" << publicUrl.toString();
    auto [publicDownload, publicResponse] = Net::ApiDownload::makeByteArray(publicUrl);
    m_listJob->addNetAction(publicDownload);
    const QUrl thirdPartyUrl = cdnUrl(m_network, "static/thirdparty.xml");
    qCDebug(modpackLogC) << "Downloading thirdparty version info from" << thirdPartyUrl.toString();
    auto [thirdPartyDownload, thirdPartyResponse] = Net::ApiDownload::makeByteArray(thirdPartyUrl);
    m_listJob->addNetAction(thirdPartyDownload);

    connect(m_listJob.get(), &NetJob::succeeded, this,
            [this, publicResponse = publicResponse, thirdPartyResponse = thirdPartyResponse] {
                fileDownloadFinished(publicResponse, thirdPartyResponse);
            });
    connect(m_listJob.get(), &NetJob::failed, this, &PackFetchTask::fileDownloadFailed);
    connect(m_listJob.get(), &NetJob::aborted, this, &PackFetchTask::fileDownloadAborted);
    m_listJob->start();
}

// Both lists are parsed even when the first is malformed, so the message can name each one that
// failed. One bad list is enough to withhold the packs of both.
void PackFetchTask::fileDownloadFinished(QByteArray* publicResponse, QByteArray* thirdPartyResponse)
{
    QStringList failedLists;
    if (!parseAndAddPacks(*publicResponse, PackType::Public, m_publicPacks))
        failedLists.append(tr("Public Packs"));
    if (!parseAndAddPacks(*thirdPartyResponse, PackType::ThirdParty, m_thirdPartyPacks))
        failedLists.append(tr("Third Party Packs"));
    // The bodies belong to the job's requests: read before it goes.
    m_listJob.reset();

    if (!failedLists.isEmpty()) {
        emit failed(tr("Failed to download some pack lists: %1").arg(failedLists.join("\n- ")), false);
        return;
    }
    emit finished(m_publicPacks, m_thirdPartyPacks);
}

void PackFetchTask::fileDownloadFailed(QString reason)
{
    qCWarning(modpackLogC) << "Fetching FTBPacks failed:" << reason;
    // The job is kept after a failure, which is why it can still be asked here whether the player
    // has answered.
    emit failed(Net::doingFailed(tr("Could not load the FTB pack lists"), reason),
                m_listJob && m_listJob->failureAnswered());
}

void PackFetchTask::fileDownloadAborted()
{
    emit aborted();
}

// Adds to the private jobs already running instead of replacing them; a code given twice is
// fetched twice.
void PackFetchTask::fetchPrivate(const QStringList& codes)
{
    for (const QString& code : codes) {
        // The code becomes part of the address: anything but one plain name could point elsewhere.
        if (!FS::ConfinedPath::isOneName(code)) {
            qCWarning(modpackLogC) << "Not fetching the private FTB pack code" << code << "- it is not a plain name";
            continue;
        }
        auto job = makeShared<NetJob>("Fetching private pack", m_network);
        job->setAskRetry(false);
        const QUrl url = cdnUrl(m_network, "static/" + QString::fromLatin1(QUrl::toPercentEncoding(code)) + ".xml");
        auto [download, response] = Net::ApiDownload::makeByteArray(url);
        job->addNetAction(download);
        // The handlers capture the plain pointer: a shared handle held by the job's own
        // connections would keep the job alive.
        NetJob* raw = job.get();
        connect(raw, &NetJob::succeeded, this, [this, raw, code, response = response] {
            ModpackList packs;
            parseAndAddPacks(*response, PackType::Private, packs);
            // The packs are in a local list by now, so the job and its response may go before any
            // listener runs.
            forgetPrivateJob(raw);
            for (Modpack& pack : packs) {
                // The parser leaves packCode empty; it is set before the pack is handed out, as
                // the filter's search by code reads it.
                pack.packCode = code;
                emit privateFileDownloadFinished(pack);
            }
        });
        connect(raw, &NetJob::failed, this, [this, raw, code](QString reason) {
            forgetPrivateJob(raw);
            emit privateFileDownloadFailed(reason, code);
        });
        connect(raw, &NetJob::aborted, this, [this, raw] {
            forgetPrivateJob(raw);
            emit aborted();
        });
        // Held before the start: a job that ended at once would otherwise find nothing to remove
        // and then be added for good.
        m_privateJobs.append(job);
        job->start();
    }
}

void PackFetchTask::forgetPrivateJob(NetJob* job)
{
    // The handle goes later through the event loop, so the job may still finish its own signal.
    m_privateJobs.removeIf([job](const NetJob::Ptr& held) { return held.get() == job; });
}

// Packs gather in a local list first, because an error may show only after several elements were
// read well.
bool PackFetchTask::parseAndAddPacks(const QByteArray& data, PackType type, ModpackList& list)
{
    QXmlStreamReader reader(data);
    // With namespaces off, an undeclared prefix is no error and does not cost the whole list.
    reader.setNamespaceProcessing(false);
    ModpackList found;
    // Matches "modpack" at any depth and skips other elements. The reader is also at its end after
    // an error, so malformed data cannot keep the loop going.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("modpack"))
            found.append(readLegacyFtbPack(reader.attributes(), type));
    }
    // An empty body ends up here too, as a document that stops too early, while a well-formed list
    // without packs succeeds and adds nothing.
    if (reader.hasError()) {
        const QString message = reader.errorString().isEmpty() ? QString("Unknown error.") : reader.errorString();
        qCWarning(modpackLogC).noquote() << QString("Failed to fetch modpack data: %1 %2:%3!")
                                                .arg(message)
                                                .arg(reader.lineNumber())
                                                .arg(reader.columnNumber());
        return false;
    }
    list.append(found);
    return true;
}

}  // namespace LegacyFTB
