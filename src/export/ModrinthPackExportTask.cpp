/*
 * Builds the pack as a chain of asynchronous steps, each started by the end of the one before: a
 * pool walk of the game folder, a reload of the mod list, hashing on the pool, one look-up by
 * SHA-512 and the writing of the zip. A candidate file whose digest fits its metadata skips the
 * look-up. Both routes end in m_resolvedFiles, which supplies the index entries and also the names
 * the zip leaves out, so a listed file isn't packed as well. The task may end while a step is
 * pending, so handlers check isRunning() before going on.
 */
#include "ModrinthPackExportTask.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <optional>

#include "archive/ExportToZipTask.h"
#include "archive/OvxZip.h"
#include "export/ExportInstanceGone.h"
#include "export/ExportStepProgress.h"
#include "export/ModsByPath.h"
#include "filesystem/ThreadReadBlock.h"
#include "minecraft/MinecraftInstance.h"
#include "modplatform/modrinth/ModrinthAPI.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "modplatform/modrinth/ModrinthPlatform.h"
#include "modplatform/packwiz/Packwiz.h"
#include "resources/Mod.h"
#include "resources/ModFolderModel.h"
#include "util/Json.h"
#include "versionmodel/PackProfile.h"

namespace {
// Must not exceed the size of the thread's read block, since the hashing loop reads this many
// bytes into it at once.
constexpr qint64 g_modrinthHashChunk = qint64(ThreadReadBlock::g_size);

// Hosts are compared whole, so a subdomain passes only when it is listed itself. QUrl gives scheme
// and host in lower case, so the list must hold lower-case names.
bool isWebUrlOn(const QUrl& url, const QStringList& hosts)
{
    return url.isValid() && (url.scheme() == "https" || url.scheme() == "http") && hosts.contains(url.host());
}

// Upper-case digits are refused; the digests this task computes come from toHex(), which writes
// lower case.
bool isSha1Hex(const QString& text)
{
    static const QRegularExpression sha1("^[0-9a-f]{40}$");
    return sha1.match(text).hasMatch();
}

// Names are matched exactly, so "sha256" is found while "SHA256" or an empty format gives nullopt.
// The file's metadata then can't be confirmed, and the file goes to the look-up instead.
std::optional<QCryptographicHash::Algorithm> metadataAlgorithm(const QString& format)
{
    static const QHash<QString, QCryptographicHash::Algorithm> algorithms{{"sha1", QCryptographicHash::Sha1},
                                                                          {"sha256", QCryptographicHash::Sha256},
                                                                          {"sha512", QCryptographicHash::Sha512},
                                                                          {"md5", QCryptographicHash::Md5}};
    const auto found = algorithms.constFind(format);
    return found == algorithms.cend() ? std::nullopt : std::optional(*found);
}

// The first extension of the list the path ends with, alone or before ".disabled".
bool hasExportExtension(const QString& relative, const QStringList& extensions)
{
    // "mods/a.jar" passes the first test and "mods/a.jar.disabled" the second; "mods/a.jar.bak"
    // and "mods/A.JAR" pass neither.
    for (const QString& extension : extensions) {
        if (relative.endsWith('.' + extension) || relative.endsWith('.' + extension + ".disabled"))
            return true;
    }
    return false;
}
}  // namespace

// The closing slash keeps a sibling such as "modsold/a.jar" out, while deeper paths such as
// "mods/extra/a.jar" still match.
const QStringList ModrinthPackExportTask::PREFIXES = {"mods/", "coremods/", "resourcepacks/", "texturepacks/",
                                                      "shaderpacks/"};
const QStringList ModrinthPackExportTask::FILE_EXTENSIONS = {"jar", "litemod", "zip"};

// An instance of another kind leaves m_minecraftInstance null; the export then runs without mod
// metadata and writes no "dependencies". A null instance is accepted here and fails in
// executeTask().
ModrinthPackExportTask::ModrinthPackExportTask(const QString& name,
                                               const QString& version,
                                               const QString& summary,
                                               bool optionalFiles,
                                               BaseInstance* instance,
                                               const QString& output,
                                               Filter filter,
                                               const Net::Context& net)
    : Task(true)
    , m_name(name)
    , m_version(version)
    , m_summary(summary)
    , m_optionalFiles(optionalFiles)
    , m_instance(instance)
    , m_minecraftInstance(qobject_cast<MinecraftInstance*>(instance))
    , m_gameRoot(instance ? instance->gameRoot() : QString())
    , m_output(output)
    , m_filter(std::move(filter))
    , m_net(net)
    , m_trustedHosts(trustedHosts(net))
{}

ModrinthPackExportTask::~ModrinthPackExportTask() = default;

QStringList ModrinthPackExportTask::trustedHosts(const Net::Context& net)
{
    return Modrinth::trustedDownloadHosts(net);
}

// Hashing ends before the look-up or the zip starts, so at most one of the two branches has work
// to stop. For hashing this is just a request: the pool notices it between two files, and the
// outcome handler finishes the task.
bool ModrinthPackExportTask::abort()
{
    if (m_hashing.isRunning())
        return m_hashing.requestStop();
    // The step's own end ends the export, whatever its abort answers.
    return m_currentTask.abortAndAwaitEnd().has_value();
}

void ModrinthPackExportTask::executeTask()
{
    // The QPointer is null when the instance was deleted between construction and start.
    if (!m_instance || m_instance->currentStatus() == BaseInstance::Gone) {
        instanceGone();
        return;
    }
    // destroyed() comes when the derived parts of the instance are already gone, so the slot must
    // not touch the instance. The status signal below covers an instance that is marked Gone while
    // its object lives on.
    connect(m_instance, &QObject::destroyed, this, &ModrinthPackExportTask::instanceGone);
    connect(m_instance, &BaseInstance::statusChanged, this, [this](BaseInstance::Status, BaseInstance::Status now) {
        if (now == BaseInstance::Gone)
            instanceGone();
    });
    setStatus(tr("Searching for files..."));
    setProgress(0, 0);
    collectFiles();
}

void ModrinthPackExportTask::instanceGone()
{
    // Both signals can arrive for the same instance; the second finds the task ended and does
    // nothing.
    if (!isRunning())
        return;
    m_currentTask.abort();
    m_hashing.requestStop();
    emitFailed(ExportInstanceGone::reason());
}

void ModrinthPackExportTask::collectFiles()
{
    // abort() reaches the hashing run and the current child task, not this walk, so aborting stays
    // off until collectHashes() turns it on.
    setAbortable(false);
    // The root and the filter are copied into the pool closure, which therefore doesn't touch this
    // object from another thread.
    m_collecting.start([root = m_gameRoot.absolutePath(), filter = m_filter](
                           std::stop_token stop, PoolReporter&) { return PackFileWalk::collect(root, filter, stop); },
                       [this](const PoolOutcome<PackFileWalk::Found>& outcome) { filesCollected(outcome); });
}

void ModrinthPackExportTask::filesCollected(const PoolOutcome<PackFileWalk::Found>& outcome)
{
    if (!isRunning() || m_collecting.endStoppedOrThrown(outcome))
        return;
    // A failed search differs from an empty folder: the latter goes on and gives a pack that holds
    // just the index.
    if (!outcome.value.searched) {
        emitFailed(tr("Could not search for files"));
        return;
    }
    m_collectedFiles = outcome.value.files;
    // A link out of the instance would ship a file of the player's from elsewhere in a pack meant for sharing.
    for (const QString& link : outcome.value.leavingLinks)
        logWarning(tr("%1 links to a place outside the instance; it was left out of the pack.").arg(link));
    m_pendingHashes.clear();
    m_resolvedFiles.clear();
    // Without a mod list there is no metadata, so the candidates that can be read are looked up by
    // hash.
    if (!m_minecraftInstance) {
        collectHashes();
        return;
    }
    // The metadata consulted below must be current; the pass starts once, at the first reload that ends.
    const auto updateMods = [this] {
        ModFolderModel* mods = m_minecraftInstance->loaderModList();
        // Connected before update() so that a reload ending at once isn't missed.
        connect(mods, &ModFolderModel::updateFinished, this, &ModrinthPackExportTask::collectHashes,
                Qt::SingleShotConnection);
        mods->update();
    };
    // The index names the components; an instance nothing has shown yet has not read them.
    PackProfile* components = m_minecraftInstance->getPackProfile();
    if (components->rowCount() > 0) {
        updateMods();
        return;
    }
    // The result is ignored, so a load that fails still leads to an export, whose index names the
    // components that are there. The instance may go during the load, hence the second check.
    components->load(this, [this, updateMods](const PackProfile::Result&) {
        if (isRunning() && m_minecraftInstance)
            updateMods();
    });
}

void ModrinthPackExportTask::collectHashes()
{
    // updateFinished can arrive after the task has ended.
    if (!isRunning())
        return;
    setStatus(tr("Finding file hashes..."));
    // The Mod pointers are used on this thread within this method; what the pool needs is copied
    // into the HashJob.
    const QHash<QString, Mod*> byPath =
        ModsByPath::index(m_minecraftInstance ? m_minecraftInstance->loaderModList()->allMods() : QList<Mod*>());

    QList<HashJob> jobs;
    for (const QFileInfo& file : std::as_const(m_collectedFiles)) {
        const QString relative = m_gameRoot.relativeFilePath(file.absoluteFilePath());
        // A file passed over here stays in m_collectedFiles and so ends up under "overrides/".
        if (!std::any_of(PREFIXES.begin(), PREFIXES.end(), [&](const QString& p) { return relative.startsWith(p); }))
            continue;
        if (!hasExportExtension(relative, FILE_EXTENSIONS))
            continue;
        HashJob job;
        job.relative = relative;
        job.path = file.absoluteFilePath();
        // Null for files that aren't in the loader mod list, such as resource packs; their job
        // carries no metadata.
        if (const Mod* mod = byPath.value(ModsByPath::keyOf(file))) {
            const std::shared_ptr<const Packwiz::V1::Mod> metadata = mod->metadata();
            // When the address fails this test metadataUrl stays empty, which later switches off
            // both the SHA-1 and the metadata digest. The file can still be resolved by the
            // look-up.
            if (metadata && !metadata->url.isEmpty() && isWebUrlOn(metadata->url, m_trustedHosts)) {
                // The fully encoded form is pure ASCII, so fromLatin1 loses nothing.
                job.metadataUrl = QString::fromLatin1(metadata->url.toEncoded(QUrl::FullyEncoded));
                job.metadataHashFormat = metadata->hashFormat;
                job.metadataHash = metadata->hash;
                job.side = metadata->side;
            }
        }
        jobs.append(job);
    }

    // Reading and hashing run on the pool, one buffer at a time, never whole files.
    setAbortable(true);
    // The closure owns its copy of the jobs, fills it in and returns it, so the two threads share
    // no list.
    m_hashing.start(
        [jobs](std::stop_token stop, PoolReporter& reporter) mutable {
            qint64 done = 0;
            for (HashJob& job : jobs) {
                // Tested between files, so a file already begun is read to its end first.
                if (stop.stop_requested())
                    break;
                // Counts the files before this one: three jobs report 0, 1 and 2 of 3.
                reporter.setProgress(done++, jobs.size());
                QFile file(job.path);
                // Unbuffered because the loop brings its own block. A file that can't be opened
                // keeps read == false and is neither listed nor looked up, so it stays among the
                // files to pack.
                if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
                    qWarning() << "Could not open" << job.path << "for hashing:" << file.errorString();
                    continue;
                }
                QCryptographicHash sha512(QCryptographicHash::Sha512);
                QCryptographicHash sha1(QCryptographicHash::Sha1);
                const bool wantSha1 = !job.metadataUrl.isEmpty();
                // A jar replaced by hand keeps its old metadata, which then names another file.
                std::optional<QCryptographicHash> recorded;
                // The digest is worth computing only when there is a trusted address it could
                // confirm.
                if (const auto algorithm = metadataAlgorithm(job.metadataHashFormat); wantSha1 && algorithm)
                    recorded.emplace(*algorithm);
                bool failed = false;
                char* const block = ThreadReadBlock::get();
                for (;;) {
                    const qint64 read = file.read(block, g_modrinthHashChunk);
                    if (read < 0) {
                        failed = true;
                        break;
                    }
                    if (read == 0)
                        break;
                    // A view, not a copy: the digests must take the bytes in before the next read
                    // overwrites the block.
                    const QByteArrayView chunk(block, read);
                    sha512.addData(chunk);
                    if (wantSha1)
                        sha1.addData(chunk);
                    if (recorded)
                        recorded->addData(chunk);
                }
                // A read of zero bytes ends the loop like the end of the file does, so the error
                // state is checked too; a digest of half a file must not be used.
                if (failed || file.error() != QFileDevice::NoError) {
                    qWarning() << "Could not read" << job.path << "error:" << file.errorString();
                    continue;
                }
                job.sha512 = QString::fromLatin1(sha512.result().toHex());
                if (wantSha1)
                    job.sha1 = QString::fromLatin1(sha1.result().toHex());
                // toHex() writes lower case while metadata may hold upper case: "AB12" matches
                // "ab12". Without a known algorithm there is no digest, and the answer is false.
                job.metadataMatches =
                    recorded &&
                    QString::fromLatin1(recorded->result().toHex()).compare(job.metadataHash, Qt::CaseInsensitive) == 0;
                job.size = file.size();
                // Set last, so it vouches for the digests and the size above.
                job.read = true;
            }
            return jobs;
        },
        [this](const PoolOutcome<QList<HashJob>>& outcome) {
            if (!isRunning() || m_hashing.endStoppedOrThrown(outcome))
                return;
            hashesCollected(outcome.value);
        });
}

void ModrinthPackExportTask::hashesCollected(const QList<HashJob>& jobs)
{
    for (const HashJob& job : jobs) {
        if (!job.read)
            continue;
        // A match implies a trusted address, and with it a computed SHA-1, so the entry below is
        // complete. Its side comes from the metadata; the look-up route has none to give.
        if (job.metadataMatches) {
            qDebug() << "Resolving" << job.relative << "from index";
            m_resolvedFiles.insert(job.relative, {job.sha1, job.sha512, job.metadataUrl, job.size, job.side});
        } else {
            qDebug() << "Enqueueing" << job.relative << "for Modrinth query";
            m_pendingHashes.insert(job.relative, job.sha512);
        }
    }
    makeApiRequest();
}

void ModrinthPackExportTask::makeApiRequest()
{
    // With nothing to ask, the export needs no network request.
    if (m_pendingHashes.isEmpty()) {
        buildZip();
        return;
    }
    setStatus(tr("Finding versions for hashes..."));
    const ModrinthAPI api(m_net);
    // Two files with the same bytes send the same hash twice. The reply is read once per path, so
    // both can be resolved.
    auto [job, response] = api.currentVersions(m_pendingHashes.values(), "sha512");
    if (!job) {
        emitFailed(tr("Failed to parse versions response: %1").arg(tr("the hashes could not be sent")));
        return;
    }
    // Put in the slot before it starts, so that abort() can reach it from the first moment.
    m_currentTask.set(job, Task::ChildSlot::Forward::Nothing);
    connect(job.get(), &Task::succeeded, this, [this, response = response] {
        // Holding the bytes here keeps them readable while parseApiResponse() lets go of the job.
        const QByteArray bytes = *response;
        parseApiResponse(bytes);
    });
    connect(job.get(), &Task::failed, this, [this, step = job.get()](const QString& reason) {
        // Keeps the step alive until emitFailedAfter() is done with the raw pointer.
        const Task::Ptr held = m_currentTask.take();
        emitFailedAfter(step, reason);
    });
    connect(job.get(), &Task::aborted, this, [this] {
        m_currentTask.take();
        emitAborted();
    });
    job->start();
}

void ModrinthPackExportTask::parseApiResponse(const QByteArray& response)
{
    m_currentTask.take();
    QJsonDocument document;
    try {
        document = Json::requireDocument(response, "Document");
    } catch (const Json::JsonException& e) {
        qWarning() << "Failed to parse versions response:" << e.cause();
        emitFailed(tr("Failed to parse versions response: %1").arg(tr("Modrinth answered with something unreadable.")));
        return;
    }
    // A file the reply doesn't resolve isn't an error: it is simply not added, and the zip packs
    // it. The same holds for the whole list when the document isn't an object.
    const QMap<QString, ResolvedFile> found = readVersionFiles(document.object(), m_pendingHashes, m_trustedHosts);
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        m_resolvedFiles.insert(it.key(), it.value());
    m_pendingHashes.clear();
    buildZip();
}

// Starts from the pending files, not from the reply, so hashes nobody asked for are ignored. For
// "mods/a.jar" with hash H it takes versions[H], finds the file in it whose own SHA-512 is H, and
// stores the entry under "mods/a.jar".
QMap<QString, ModrinthPackExportTask::ResolvedFile> ModrinthPackExportTask::readVersionFiles(
    const QJsonObject& versions,
    const QMap<QString, QString>& pending,
    const QStringList& trustedHosts)
{
    QMap<QString, ResolvedFile> resolved;
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        const QJsonObject version = versions.value(it.value()).toObject();
        if (version.isEmpty())
            continue;
        for (const QJsonValue& value : version.value("files").toArray()) {
            const QJsonObject file = value.toObject();
            const QJsonObject hashes = file.value("hashes").toObject();
            // A version can hold several files; the others are not the one on disk.
            if (hashes.value("sha512").toString() != it.value())
                continue;
            // Only a download the importer can trust and check becomes an entry; anything else stays in the pack.
            const QString sha1 = hashes.value("sha1").toString();
            const QUrl url(file.value("url").toString(), QUrl::StrictMode);
            // Empty when the value doesn't convert. The comparison as doubles below then requires
            // the integer to be the very number in the JSON, so 1024 passes while 1024.5 and -1
            // can't.
            const std::optional<qint64> size = Json::toWholeNumber(file.value("size"));
            if (isSha1Hex(sha1) && isWebUrlOn(url, trustedHosts) && size && *size >= 0 &&
                double(*size) == file.value("size").toDouble())
                resolved.insert(it.key(), {sha1, it.value(), QString::fromLatin1(url.toEncoded()), *size,
                                           ModPlatform::Side::NoSide});
            // The first file with the right hash decides, even when its address, SHA-1 or size was
            // refused.
            break;
        }
    }
    return resolved;
}

void ModrinthPackExportTask::buildZip()
{
    setStatus(tr("Adding files..."));
    // Takes the full list of collected files; the resolved ones are taken out by setExcludeFiles()
    // below.
    auto zip = makeShared<OvxZip::ExportToZipTask>(m_output, m_gameRoot, m_collectedFiles, "overrides/", true);
    // m_resolvedFiles must be final by now, because the index is generated here and the exclusion
    // list is read from the same map right after.
    zip->addExtraFile("modrinth.index.json", generateIndex());
    zip->setExcludeFiles(m_resolvedFiles.keys());
    ExportStepProgress::follow(zip.get(), this, [this](const TaskStepProgress& step) { propagateStepProgress(step); });
    connect(zip.get(), &Task::stepProgress, this, &ModrinthPackExportTask::propagateStepProgress);
    connect(zip.get(), &Task::succeeded, this, [this] {
        m_currentTask.take();
        emitSucceeded();
    });
    connect(zip.get(), &Task::aborted, this, [this] {
        m_currentTask.take();
        emitAborted();
    });
    connect(zip.get(), &Task::failed, this, [this, step = zip.get()](const QString& reason) {
        const Task::Ptr held = m_currentTask.take();
        emitFailedAfter(step, reason);
    });
    m_currentTask.set(zip, Task::ChildSlot::Forward::Nothing);
    zip->start();
}

// Entries follow the order of the QMap, so they are sorted by the path on disk.
QByteArray ModrinthPackExportTask::generateIndex() const
{
    QJsonObject index;
    index["formatVersion"] = 1;
    index["game"] = "minecraft";
    index["name"] = m_name;
    index["versionId"] = m_version;
    if (!m_summary.isEmpty())
        index["summary"] = m_summary;

    if (m_minecraftInstance) {
        const PackProfile* profile = m_minecraftInstance->getPackProfile();
        QJsonObject dependencies;
        // Pairs of the name used in the index and the component's uid. A component the profile
        // lacks adds no key, so a Fabric instance yields "minecraft" and "fabric-loader".
        const QList<std::pair<QString, QString>> keys = {{"minecraft", "net.minecraft"},
                                                         {"quilt-loader", "org.quiltmc.quilt-loader"},
                                                         {"fabric-loader", "net.fabricmc.fabric-loader"},
                                                         {"forge", "net.minecraftforge"},
                                                         {"neoforge", "net.neoforged"}};
        for (const auto& [key, uid] : keys) {
            if (const auto component = profile->getComponent(uid))
                dependencies[key] = component->getVersion();
        }
        index["dependencies"] = dependencies;
    }

    QJsonArray files;
    for (auto it = m_resolvedFiles.cbegin(); it != m_resolvedFiles.cend(); ++it) {
        const ResolvedFile& resolved = it.value();
        QString path = it.key();
        QString env = "required";
        const QFileInfo pathInfo(path);
        // "mods/a.jar.disabled" has the suffix "disabled", the folder "mods" and the complete base
        // name "a.jar", so it is listed as "mods/a.jar" and optional. With the option off it keeps
        // its name on disk and is "required".
        if (m_optionalFiles && pathInfo.suffix() == "disabled") {
            const QString folder = pathInfo.path();
            path = (folder == "." ? QString() : folder + '/') + pathInfo.completeBaseName();
            env = "optional";
        }
        QJsonObject environment{{"client", env}, {"server", env}};
        // Applied after the optional case, so a disabled client mod is optional on the client and
        // still unsupported on the server. Other sides leave both values equal.
        if (resolved.side == ModPlatform::Side::Client)
            environment["server"] = "unsupported";
        // JSON numbers are doubles, which hold whole sizes exactly up to 2^53 bytes.
        files.append(QJsonObject{{"downloads", QJsonArray{resolved.url}},
                                 {"env", environment},
                                 {"fileSize", double(resolved.size)},
                                 {"hashes", QJsonObject{{"sha1", resolved.sha1}, {"sha512", resolved.sha512}}},
                                 {"path", path}});
    }
    index["files"] = files;
    return QJsonDocument(index).toJson(QJsonDocument::Compact);
}

// The task keeps a reference to `net`, not a copy, and is returned without having been started.
Task::Ptr ModPlatform::ModrinthPlatform::createPackExport(const PackExportRequest& request,
                                                          const Net::Context& net) const
{
    return makeShared<ModrinthPackExportTask>(request.name, request.version, request.summary, request.optionalFiles,
                                              request.instance, request.output, request.filter, net);
}
