#pragma once

#include <QDir>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <utility>

#include "modplatform/PlatformRegistry.h"
#include "modplatform/ResourceProvider.h"
#include "tasks/ConcurrentTask.h"
#include "tasks/SerialPoolQueue.h"
#include "tasks/Task.h"

class Resource;
namespace Net {
class Context;
}  // namespace Net

// How the update run asks on which platform to look a resource without metadata up; the UI answers.
class ProviderQuestions
{
public:
    struct Choice
    {
        bool skipRest = false;
        bool applyToRest = false;
        bool tryOthers = false;
        // The step offers its first registered platform until the answer says otherwise.
        ModPlatform::ResourceProvider provider{};
    };

    virtual ~ProviderQuestions() = default;
    // True when a provider was confirmed; `choice` holds the answer either way.
    virtual bool askProvider(const Resource& resource, Choice& choice) = 0;
};

// The first step of an update run: every candidate without metadata is looked up on the platform the user
// chooses, then on each other registered platform in turn when allowed, and every candidate with metadata is
// sorted into the list of the platform its metadata names. A candidate whose file went or changed meanwhile is
// listed among the failures with that reason, whatever else it met. Once the step's task has ended, nothing it
// started reaches the step again.
class UpdateMetadataStep final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateMetadataStep)
public:
    // The context (not owned) must outlive the step; `concurrency` is how many further tries run at once.
    UpdateMetadataStep(const Net::Context& net,
                       ModPlatform::PlatformRegistry platforms,
                       QDir indexFolder,
                       int concurrency,
                       QObject* parent = nullptr);
    // The resource folder's queue of disk changes, for the records the look-ups write and remove.
    void setDiskChanges(SerialPoolQueue diskChanges) { m_diskChanges = std::move(diskChanges); }

    // Asks about the candidates without metadata, then builds the look-ups: one group per platform in the
    // registry's order, then the further tries.
    Task::Ptr prepare(const QList<Resource*>& candidates, ProviderQuestions& questions);

    // The candidates whose metadata names the platform.
    QList<Resource*> updatesOf(ModPlatform::ResourceProvider provider) const { return m_updates.value(provider); }
    // Resources no look-up found, with the reason shown to the user: a failed request the resource met, else
    // that no platform knows its file.
    QList<std::pair<Resource*, QString>> failedMetadata() const;
    // Why requests failed, once each, leaving out a reason that every resource it concerned is listed with.
    QStringList unlistedLookupFailures() const;

private:
    void onMetadataEnsured(Resource* resource);
    // `tried` is the platform that just failed; the tries go round the registry back to the first choice.
    void onMetadataFailed(Resource* resource,
                          bool tryOthers,
                          ModPlatform::ResourceProvider firstChoice,
                          ModPlatform::ResourceProvider tried);
    // The last part of the step's task: on the pool, which files of the sorted and failed candidates changed.
    Task::Ptr changedFilesCheck();
    Task::Ptr lookup(const QList<Resource*>& resources,
                     ModPlatform::ResourceProvider provider,
                     ModPlatform::ResourceProvider firstChoice,
                     bool secondTry);

    const Net::Context& m_net;
    const ModPlatform::PlatformRegistry m_platforms;
    const QDir m_indexFolder;
    // A queue of the step's own unless the folder's is given.
    SerialPoolQueue m_diskChanges;
    const int m_concurrency;
    shared_qobject_ptr<ConcurrentTask> m_secondTries;
    QHash<QString, bool> m_tryOthers;
    QMap<ModPlatform::ResourceProvider, QList<Resource*>> m_updates;
    QList<std::pair<Resource*, QString>> m_failedMetadata;
    // The failed requests with the resources each concerned, and the last such reason each resource met.
    QList<std::pair<QString, QList<Resource*>>> m_lookupFailures;
    QHash<Resource*, QString> m_requestFailureOf;
    // Set when the step's task has ended; later signals of its look-ups are not heard.
    bool m_closed = false;
};
