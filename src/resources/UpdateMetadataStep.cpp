#include "UpdateMetadataStep.h"

#include "resources/EnsureMetadataTask.h"
#include "resources/Resource.h"
#include "tasks/SequentialTask.h"

UpdateMetadataStep::UpdateMetadataStep(const Net::Context& net, QDir indexFolder, int concurrency, QObject* parent)
    : QObject(parent)
    , m_net(net)
    , m_indexFolder(std::move(indexFolder))
    , m_concurrency(concurrency > 0 ? concurrency : 10)
{}

ModPlatform::ResourceProvider UpdateMetadataStep::next(ModPlatform::ResourceProvider provider)
{
    return provider == ModPlatform::ResourceProvider::FLAME ? ModPlatform::ResourceProvider::MODRINTH
                                                            : ModPlatform::ResourceProvider::FLAME;
}

Task::Ptr UpdateMetadataStep::prepare(const QList<Resource*>& candidates, ProviderQuestions& questions)
{
    m_closed = false;
    m_tryOthers.clear();
    m_secondTries = makeShared<ConcurrentTask>("Second Metadata Search", m_concurrency);
    QList<Resource*> modrinthLookups, flameLookups;
    bool skipRest = false, applyToRest = false, rememberedTryOthers = false;
    auto remembered = ModPlatform::ResourceProvider::MODRINTH;
    const auto lookupsOf = [&](ModPlatform::ResourceProvider provider) -> QList<Resource*>& {
        return provider == ModPlatform::ResourceProvider::FLAME ? flameLookups : modrinthLookups;
    };

    for (Resource* candidate : candidates) {
        if (!candidate)
            continue;
        // Sorted first, so candidates with metadata are kept even after "Skip all".
        if (candidate->status() != ResourceStatus::NO_METADATA) {
            onMetadataEnsured(candidate);
            continue;
        }
        if (skipRest || candidate->type() == ResourceType::FOLDER)
            continue;
        if (applyToRest) {
            lookupsOf(remembered).append(candidate);
            m_tryOthers.insert(candidate->internalId(), rememberedTryOthers);
            continue;
        }
        ProviderQuestions::Choice choice;
        const bool accepted = questions.askProvider(*candidate, choice);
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
    for (const auto provider : {ModPlatform::ResourceProvider::MODRINTH, ModPlatform::ResourceProvider::FLAME}) {
        const QList<Resource*>& group = lookupsOf(provider);
        if (group.isEmpty())
            continue;
        auto task = lookup(group, provider, false);
        auto* lookupTask = static_cast<EnsureMetadataTask*>(task.get());
        if (lookupTask->hashingTask())
            sequence->addTask(lookupTask->hashingTask());
        sequence->addTask(task);
    }
    sequence->addTask(m_secondTries);
    connect(sequence.get(), &Task::finished, this, [this] { m_closed = true; });
    return sequence;
}

Task::Ptr UpdateMetadataStep::lookup(const QList<Resource*>& resources,
                                     ModPlatform::ResourceProvider provider,
                                     bool secondTry)
{
    auto task = secondTry ? makeShared<EnsureMetadataTask>(m_net, resources.first(), m_indexFolder, provider)
                          : makeShared<EnsureMetadataTask>(m_net, resources, m_indexFolder, provider, m_concurrency);
    connect(task.get(), &EnsureMetadataTask::metadataReady, this, [this](Resource* resource) {
        if (!m_closed)
            onMetadataEnsured(resource);
    });
    connect(task.get(), &EnsureMetadataTask::metadataFailed, this, [this, provider, secondTry](Resource* resource) {
        if (m_closed)
            return;
        onMetadataFailed(resource, !secondTry && m_tryOthers.value(resource->internalId()), provider);
    });
    connect(task.get(), &EnsureMetadataTask::lookupFailed, this, [this](const QString& reason) {
        if (!m_closed)
            emit lookupFailed(reason);
    });
    return task;
}

void UpdateMetadataStep::onMetadataEnsured(Resource* resource)
{
    const auto metadata = resource->metadata();
    if (!metadata)
        return;
    if (metadata->provider == ModPlatform::ResourceProvider::MODRINTH)
        m_modrinthUpdates.append(resource);
    else if (metadata->provider == ModPlatform::ResourceProvider::FLAME)
        m_flameUpdates.append(resource);
}

void UpdateMetadataStep::onMetadataFailed(Resource* resource, bool tryOthers, ModPlatform::ResourceProvider firstChoice)
{
    if (!tryOthers) {
        m_failedMetadata.append({resource, tr("Couldn't find a valid version on the selected mod provider(s)")});
        return;
    }
    auto task = lookup({resource}, next(firstChoice), true);
    auto* lookupTask = static_cast<EnsureMetadataTask*>(task.get());
    if (!lookupTask->hashingTask()) {
        m_secondTries->addTask(task);
        return;
    }
    auto pair = makeShared<SequentialTask>();
    pair->addTask(lookupTask->hashingTask());
    pair->addTask(task);
    m_secondTries->addTask(pair);
}
