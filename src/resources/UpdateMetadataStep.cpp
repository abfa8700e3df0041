/*
 * Sorts update candidates by the platform their metadata names, and builds the task that looks up
 * those without any. prepare asks its questions at once, then returns a sequence: first look-ups
 * per platform, further tries, and last a check for changed files. The look-ups report back
 * through signals, which move each resource into the update lists, into the failures, or on to
 * another platform's look-up. The result getters read the lists these signals fill, so they are
 * complete only after the returned task has ended.
 */
#include "UpdateMetadataStep.h"

#include <algorithm>

#include "resources/ChangedResourcesTask.h"
#include "resources/EnsureMetadataTask.h"
#include "resources/Resource.h"
#include "tasks/SequentialTask.h"

// A concurrency of zero or less becomes 10, so the tasks given this limit get a positive one.
UpdateMetadataStep::UpdateMetadataStep(const Net::Context& net,
                                       ModPlatform::PlatformRegistry platforms,
                                       QDir indexFolder,
                                       int concurrency,
                                       QObject* parent)
    : QObject(parent)
    , m_net(net)
    , m_platforms(std::move(platforms))
    , m_indexFolder(std::move(indexFolder))
    , m_concurrency(concurrency > 0 ? concurrency : 10)
{}

// Starts by clearing what an earlier call left, so the results of two runs don't mix. Null
// candidates are skipped.
Task::Ptr UpdateMetadataStep::prepare(const QList<Resource*>& candidates, ProviderQuestions& questions)
{
    m_closed = false;
    m_tryOthers.clear();
    m_updates.clear();
    m_failedMetadata.clear();
    m_lookupFailures.clear();
    m_requestFailureOf.clear();
    // Made before the first look-ups because their failures add tasks to it while the sequence is
    // already running.
    m_secondTries = makeShared<ConcurrentTask>("Second Metadata Search", m_concurrency);
    QMap<ModPlatform::ResourceProvider, QList<Resource*>> lookups;
    bool skipRest = false, applyToRest = false, rememberedTryOthers = false;
    // With no platform registered this is just a placeholder value: the loop that builds the
    // look-ups then has nothing to go through.
    const ModPlatform::ResourceProvider offered =
        m_platforms.all().isEmpty() ? ModPlatform::ResourceProvider{} : m_platforms.all().first()->provider();
    ModPlatform::ResourceProvider remembered = offered;
    const auto lookupsOf = [&](ModPlatform::ResourceProvider provider) -> QList<Resource*>& {
        return lookups[provider];
    };

    for (Resource* candidate : candidates) {
        if (!candidate)
            continue;
        // Sorted first, so candidates with metadata are kept even after "Skip all".
        if (candidate->status() != ResourceStatus::NO_METADATA) {
            onMetadataEnsured(candidate);
            continue;
        }
        // Folders and skipped candidates get no look-up and are not listed as failures either. The
        // skip is tested before the remembered answer, so it wins if an answer sets both.
        if (skipRest || candidate->type() == ResourceType::FOLDER)
            continue;
        if (applyToRest) {
            lookupsOf(remembered).append(candidate);
            m_tryOthers.insert(candidate->internalId(), rememberedTryOthers);
            continue;
        }
        ProviderQuestions::Choice choice;
        choice.provider = offered;
        const bool accepted = questions.askProvider(*candidate, choice);
        // Kept apart from `choice`, which is made anew for each question, so that the later
        // candidates can reuse the answer without asking.
        if (choice.applyToRest) {
            remembered = choice.provider;
            rememberedTryOthers = choice.tryOthers;
        }
        m_tryOthers.insert(candidate->internalId(), choice.tryOthers);
        if (accepted)
            lookupsOf(choice.provider).append(candidate);
        skipRest = choice.skipRest;
        applyToRest = choice.applyToRest;
    }

    auto sequence = makeShared<SequentialTask>("Looking for metadata");
    for (const auto& platform : m_platforms.all()) {
        const QList<Resource*> group = lookups.value(platform->provider());
        if (group.isEmpty())
            continue;
        // The hashing task goes in ahead of the look-up it belongs to. With groups for platforms A
        // and B, the sequence is: hash A, look up A, hash B, look up B, further tries, changed
        // files.
        auto task = lookup(group, platform->provider(), platform->provider(), false);
        // The cast holds because lookup makes an EnsureMetadataTask on both of its branches; only
        // its return type is the general one.
        auto* lookupTask = static_cast<EnsureMetadataTask*>(task.get());
        if (lookupTask->hashingTask())
            sequence->addTask(lookupTask->hashingTask());
        sequence->addTask(task);
    }
    sequence->addTask(m_secondTries);
    sequence->addTask(changedFilesCheck());
    connect(sequence.get(), &Task::finished, this, [this] { m_closed = true; });
    return sequence;
}

// Builds one look-up and wires its signals, without starting it. `resources` must not be empty,
// and a second try uses only its first entry. `provider` and `firstChoice` are captured by the
// failure handler, which needs them to find the next platform and to know when the round is over.
Task::Ptr UpdateMetadataStep::lookup(const QList<Resource*>& resources,
                                     ModPlatform::ResourceProvider provider,
                                     ModPlatform::ResourceProvider firstChoice,
                                     bool secondTry)
{
    const auto platform = m_platforms.find(provider);
    auto task = secondTry ? makeShared<EnsureMetadataTask>(m_net, resources.first(), m_indexFolder, platform)
                          : makeShared<EnsureMetadataTask>(m_net, resources, m_indexFolder, platform, m_concurrency);
    task->setDiskChanges(m_diskChanges);
    connect(task.get(), &EnsureMetadataTask::metadataReady, this, [this](Resource* resource) {
        if (!m_closed)
            onMetadataEnsured(resource);
    });
    connect(task.get(), &EnsureMetadataTask::metadataFailed, this, [this, provider, firstChoice](Resource* resource) {
        if (m_closed)
            return;
        onMetadataFailed(resource, m_tryOthers.value(resource->internalId()), firstChoice, provider);
    });
    connect(task.get(), &EnsureMetadataTask::lookupFailed, this,
            [this](const QString& reason, const QList<Resource*>& resources) {
                if (m_closed)
                    return;
                // This does not yet make the resources failures: another platform may still find
                // them. The reason is only kept for the reports built at the end.
                m_lookupFailures.append({reason, resources});
                for (Resource* resource : resources)
                    m_requestFailureOf.insert(resource, reason);
            });
    return task;
}

// A resource without metadata, or whose metadata names a platform outside the registry, enters no
// list. The keys of `m_updates` filled here are thus registered platforms, which the later loops
// over the registry rely on.
void UpdateMetadataStep::onMetadataEnsured(Resource* resource)
{
    const auto metadata = resource->metadata();
    if (metadata && m_platforms.find(metadata->provider))
        m_updates[metadata->provider].append(resource);
}

void UpdateMetadataStep::onMetadataFailed(Resource* resource,
                                          bool tryOthers,
                                          ModPlatform::ResourceProvider firstChoice,
                                          ModPlatform::ResourceProvider tried)
{
    // A file that changed is not hashed again for another platform: that try fails at once, and the check at the
    // end gives it its reason.
    const auto next = m_platforms.next(tried);
    // With platforms A, B and C and B chosen first, a failure on B leads to C, then to A; after A
    // the next is B again, so the resource is listed. The empty reason is replaced when the
    // failures are read or when the file proves to have changed.
    if (!tryOthers || !next || next->provider() == firstChoice) {
        m_failedMetadata.append({resource, QString()});
        return;
    }
    auto task = lookup({resource}, next->provider(), firstChoice, true);
    auto* lookupTask = static_cast<EnsureMetadataTask*>(task.get());
    if (!lookupTask->hashingTask()) {
        m_secondTries->addTask(task);
        return;
    }
    // The pair runs as one unit, so the hash comes before its look-up even though other tries run
    // beside it.
    auto pair = makeShared<SequentialTask>();
    pair->addTask(lookupTask->hashingTask());
    pair->addTask(task);
    m_secondTries->addTask(pair);
}

Task::Ptr UpdateMetadataStep::changedFilesCheck()
{
    // Given as a function, not as a list, because the lists are filled only once the look-ups have
    // run, long after this task is built.
    auto check = makeShared<ChangedResourcesTask>([this] {
        QList<Resource*> asked;
        for (const auto& platform : m_platforms.all())
            asked += m_updates.value(platform->provider());
        for (const auto& failed : std::as_const(m_failedMetadata))
            asked.append(failed.first);
        return asked;
    });
    // The task is captured as a plain pointer: a shared one, held by the task's own connection,
    // would keep it alive for good.
    connect(check.get(), &Task::succeeded, this, [this, raw = check.get()] {
        if (m_closed)
            return;
        const QString reason = tr("The file changed or was removed while its metadata was looked up.");
        const QList<Resource*>& changed = raw->changed();
        // Resources that had already failed get the new reason first; those moved over from the
        // update lists below are appended with it.
        for (auto& [resource, said] : m_failedMetadata) {
            if (changed.contains(resource))
                said = reason;
        }
        // In the registry's order, after the others, as the platforms' lists are read.
        for (const auto& platform : m_platforms.all()) {
            QList<Resource*>& list = m_updates[platform->provider()];
            list.removeIf([&](Resource* resource) {
                if (!changed.contains(resource))
                    return false;
                m_failedMetadata.append({resource, reason});
                return true;
            });
        }
    });
    return check;
}

// The reason is picked in order: a changed file, then the last failed request that concerned the
// resource, then the general text.
QList<std::pair<Resource*, QString>> UpdateMetadataStep::failedMetadata() const
{
    QList<std::pair<Resource*, QString>> failed;
    for (const auto& [resource, reason] : m_failedMetadata) {
        const QString shown =
            !reason.isEmpty() ? reason
                              : m_requestFailureOf.value(resource, tr("Couldn't find a valid version on the selected "
                                                                      "mod provider(s)"));
        failed.append(std::pair<Resource*, QString>(resource, shown));
    }
    return failed;
}

QStringList UpdateMetadataStep::unlistedLookupFailures() const
{
    const QList<std::pair<Resource*, QString>> listed = failedMetadata();
    QStringList reasons;
    for (const auto& [reason, resources] : m_lookupFailures) {
        // If a request for X and Y failed and X was then found elsewhere, only Y is listed with
        // the reason, so it is reported here as well. The same holds when X is listed with a
        // different reason, such as a changed file.
        const bool allListed = std::all_of(resources.cbegin(), resources.cend(), [&](Resource* resource) {
            return listed.contains(std::pair<Resource*, QString>{resource, reason});
        });
        if (!allListed && !reasons.contains(reason))
            reasons.append(reason);
    }
    return reasons;
}
