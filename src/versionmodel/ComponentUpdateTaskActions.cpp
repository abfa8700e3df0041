#include "ComponentUpdateTask.h"

#include <QPointer>
#include <algorithm>

#include "base/LoggingCategories.h"
#include "meta/Index.h"
#include "meta/MetaContext.h"
#include "meta/VersionList.h"
#include "versionmodel/Component.h"
#include "versionmodel/PackProfile.h"

namespace {
const Meta::Require* findRequirement(const Meta::RequireSet& requirements, const QString& uid)
{
    const auto found = requirements.find(Meta::Require{uid, {}, {}});
    return found == requirements.end() ? nullptr : &*found;
}

}  // namespace

// Every wait for metadata runs a nested event loop, in which the list may be edited and this task replaced
// or even deleted: callers check a guard taken before the wait first.
bool ComponentUpdateTask::stillRunsAfterWait()
{
    if (!isRunning())
        return false;
    if (m_abortRequested) {
        emitFailed(tr("Aborted"));
        return false;
    }
    return true;
}

bool ComponentUpdateTask::performUpdateActions()
{
    bool repeat = true;
    while (repeat) {
        repeat = false;
        QStringList toRemove;
        // The list as the sweep starts, walked by identity: a removal that shifts the rows must not make the
        // walk pass over a component, and a component removed meanwhile has nothing left to do.
        const auto components = m_profile->m_components;
        for (const auto& component : components) {
            if (!m_profile->m_components.contains(component))
                continue;
            const UpdateAction action = component->getUpdateAction();
            // False also when this task is gone: nothing of it may be touched then.
            if (!performUpdateAction(*component, action, toRemove, repeat))
                return false;
            component->clearUpdateAction();
            // A component the list refuses to remove is asked again after each later one.
            for (const QString& uid : std::as_const(toRemove))
                m_profile->remove(uid);
        }
    }
    return true;
}

bool ComponentUpdateTask::performUpdateAction(Component& component,
                                              const UpdateAction& action,
                                              QStringList& toRemove,
                                              bool& repeat)
{
    const QPointer<ComponentUpdateTask> alive(this);
    const auto waitLoadMeta = [&] {
        component.waitLoadMeta();
        return alive && stillRunsAfterWait();
    };

    if (const auto* change = std::get_if<UpdateActionChangeVersion>(&action)) {
        qCDebug(instanceProfileResolveC).noquote()
            << logPrefix() << "UpdateActionChangeVersion" << component.getID() << ":" << component.getVersion()
            << "change to" << change->targetVersion;
        component.setVersion(change->targetVersion);
        return waitLoadMeta();
    }
    if (const auto* latest = std::get_if<UpdateActionLatestRecommendedCompatible>(&action)) {
        qCDebug(instanceProfileResolveC).noquote()
            << logPrefix() << "UpdateActionLatestRecommendedCompatible" << component.getID() << ":"
            << component.getVersion() << "updating to latest recommend or compatible with" << latest->parentUid
            << latest->parentVersion;
        const auto list = Meta::Context::current().metadataIndex()->get(component.getID());
        list->waitToLoad();
        if (!alive || !stillRunsAfterWait())
            return false;
        auto found = list->getRecommendedForParent(latest->parentUid, latest->parentVersion);
        if (!found)
            found = list->getLatestForParent(latest->parentUid, latest->parentVersion);
        if (!found) {
            component.addComponentProblem(ProblemSeverity::Error,
                                          tr("No compatible version of %1 found for %2 %3")
                                              .arg(component.getName(), latest->parentName, latest->parentVersion));
            return true;
        }
        component.setVersion(found->version());
        return waitLoadMeta();
    }
    if (std::holds_alternative<UpdateActionRemove>(action)) {
        qCDebug(instanceProfileResolveC).noquote()
            << logPrefix() << "UpdateActionRemove" << component.getID() << ":" << component.getVersion() << "removing";
        toRemove.append(component.getID());
        return true;
    }
    if (const auto* important = std::get_if<UpdateActionImportantChanged>(&action))
        return importantVersionChanged(component, important->oldVersion, repeat);
    return true;
}

bool ComponentUpdateTask::importantVersionChanged(Component& component, const QString& oldVersion, bool& repeat)
{
    qCDebug(instanceProfileResolveC).noquote()
        << logPrefix() << "UpdateImportantChanged" << component.getID() << ":" << component.getVersion()
        << "was changed from" << oldVersion << "updating linked components";
    const QPointer<ComponentUpdateTask> alive(this);
    const auto old = Meta::Context::current().metadataIndex()->getLoadedVersion(component.getID(), oldVersion);
    if (!alive || !stillRunsAfterWait())
        return false;

    const auto& byUid = m_profile->m_componentsByUid;
    // What only the old version needed goes; an entry that never loaded names nothing.
    if (old && old->data()) {
        for (const Meta::Require& required : old->requirements()) {
            if (findRequirement(component.m_cachedRequires, required.uid))
                continue;
            if (const auto dropped = byUid.value(required.uid)) {
                dropped->setUpdateAction(UpdateActionRemove{});
                repeat = true;
            }
        }
    }

    for (const auto& linked : collectTreeLinked(component.getID())) {
        if (linked->isCustom())
            continue;
        const Meta::Require* required = findRequirement(component.m_cachedRequires, linked->getID());
        const QString named = !required                     ? QString()
                              : !required->equals.isEmpty() ? required->equals
                                                            : required->suggests;
        if (!named.isEmpty())
            linked->setUpdateAction(UpdateActionChangeVersion{named});
        else
            linked->setUpdateAction(UpdateActionLatestRecommendedCompatible{component.getID(), component.getName(),
                                                                            component.getVersion()});
        repeat = true;
    }
    return true;
}

QList<shared_qobject_ptr<Component>> ComponentUpdateTask::collectTreeLinked(const QString& uid)
{
    QList<shared_qobject_ptr<Component>> linked;
    for (const auto& component : std::as_const(m_profile->m_components)) {
        qCDebug(instanceProfileResolveC).noquote()
            << logPrefix() << "scanning" << component->getID() << ":" << component->getVersion() << "for tree link";
        if (findRequirement(component->m_cachedRequires, uid)) {
            qCDebug(instanceProfileResolveC).noquote()
                << logPrefix() << component->getID() << ":" << component->getVersion() << "depends on" << uid;
            linked.append(component);
        }
    }
    const auto& byUid = m_profile->m_componentsByUid;
    const auto changed = byUid.value(uid);
    if (!changed)
        return linked;
    changed->updateCachedData();
    qCDebug(instanceProfileResolveC).noquote() << logPrefix() << changed->getID() << ":" << changed->getVersion()
                                               << "has" << changed->m_cachedRequires.size() << "dependencies";
    for (const Meta::Require& required : changed->m_cachedRequires) {
        qCDebug(instanceProfileC).noquote() << logPrefix() << uid << "depends on" << required.uid;
        if (const auto present = byUid.value(required.uid)) {
            qCDebug(instanceProfileC).noquote() << logPrefix() << present->getID() << "is present";
            linked.append(present);
        }
    }
    return linked;
}
