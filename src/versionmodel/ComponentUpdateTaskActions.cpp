#include "ComponentUpdateTask.h"

#include <algorithm>

#include "base/LoggingCategories.h"
#include "meta/Index.h"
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

bool ComponentUpdateTask::stillRunsAfterWait()
{
    if (!isRunning())
        return false;
    if (!m_profile) {
        emitFailed(tr("Aborted"));
        return false;
    }
    return true;
}

void ComponentUpdateTask::afterLoad(const Task::Ptr& load, std::function<void()> next)
{
    m_actionLoad.set(load, Task::ChildSlot::Forward::Nothing);
    Task* raw = load.get();
    connect(raw, &Task::finished, this, [this, raw, next = std::move(next)] {
        // Let go by abort(): the run has ended already.
        if (m_actionLoad.get() != raw)
            return;
        m_actionLoad.clear();
        if (stillRunsAfterWait())
            next();
    });
    load->start();
}

void ComponentUpdateTask::bindMetaThen(const ComponentPtr& component, std::function<void()> next)
{
    if (!component->needsMetaLoad()) {
        component->bindMeta(component->m_version);
        next();
        return;
    }
    const QString version = component->m_version;
    afterLoad(m_index->loadVersion(component->getID(), version), [component, version, next = std::move(next)] {
        component->bindMeta(version);
        next();
    });
}

void ComponentUpdateTask::startSweep()
{
    m_repeatSweep = false;
    m_toRemove.clear();
    // The list as the sweep starts, walked by identity: a removal that shifts the rows must not make the walk
    // pass over a component, and a component removed meanwhile has nothing left to do.
    m_sweep = list().components();
    m_sweepNext = 0;
    continueSweep();
}

void ComponentUpdateTask::continueSweep()
{
    while (m_sweepNext < m_sweep.size()) {
        const ComponentPtr component = m_sweep.at(m_sweepNext++);
        if (!list().components().contains(component))
            continue;
        m_actionRunsInline = true;
        m_actionEndedInline = false;
        runUpdateAction(component);
        m_actionRunsInline = false;
        // Waiting for metadata: endUpdateAction goes on from here once it is loaded.
        if (!m_actionEndedInline || !isRunning())
            return;
    }
    m_sweep.clear();
    if (m_repeatSweep) {
        startSweep();
        return;
    }
    resolveDependencies(m_checkOnly);
}

void ComponentUpdateTask::endUpdateAction(const ComponentPtr& component)
{
    component->clearUpdateAction();
    // A component the list refuses to remove is asked again after each later one.
    for (const QString& uid : std::as_const(m_toRemove))
        list().remove(uid);
    if (m_actionRunsInline) {
        m_actionEndedInline = true;
        return;
    }
    continueSweep();
}

void ComponentUpdateTask::runUpdateAction(const ComponentPtr& component)
{
    const UpdateAction action = component->getUpdateAction();
    const auto end = [this, component] { endUpdateAction(component); };

    if (const auto* change = std::get_if<UpdateActionChangeVersion>(&action)) {
        qCDebug(instanceProfileResolveC).noquote()
            << logPrefix() << "UpdateActionChangeVersion" << component->getID() << ":" << component->getVersion()
            << "change to" << change->targetVersion;
        component->setVersion(change->targetVersion);
        bindMetaThen(component, end);
        return;
    }
    if (const auto* latest = std::get_if<UpdateActionLatestRecommendedCompatible>(&action)) {
        qCDebug(instanceProfileResolveC).noquote()
            << logPrefix() << "UpdateActionLatestRecommendedCompatible" << component->getID() << ":"
            << component->getVersion() << "updating to latest recommend or compatible with" << latest->parentUid
            << latest->parentVersion;
        const auto list = m_index->get(component->getID());
        if (list->isLoaded())
            pickLatestCompatible(component, *latest);
        else
            afterLoad(list->getLoadTask(false),
                      [this, component, latest = *latest] { pickLatestCompatible(component, latest); });
        return;
    }
    if (std::holds_alternative<UpdateActionRemove>(action)) {
        qCDebug(instanceProfileResolveC).noquote() << logPrefix() << "UpdateActionRemove" << component->getID() << ":"
                                                   << component->getVersion() << "removing";
        m_toRemove.append(component->getID());
        end();
        return;
    }
    if (const auto* important = std::get_if<UpdateActionImportantChanged>(&action)) {
        importantVersionChanged(component, important->oldVersion);
        return;
    }
    end();
}

void ComponentUpdateTask::pickLatestCompatible(const ComponentPtr& component,
                                               const UpdateActionLatestRecommendedCompatible& latest)
{
    // A list that failed to load is empty or stale: nothing is found, which the component reports.
    const auto list = m_index->get(component->getID());
    auto found = list->getRecommendedForParent(latest.parentUid, latest.parentVersion);
    if (!found)
        found = list->getLatestForParent(latest.parentUid, latest.parentVersion);
    if (!found) {
        component->addComponentProblem(ProblemSeverity::Error,
                                       tr("No compatible version of %1 found for %2 %3")
                                           .arg(component->getName(), latest.parentName, latest.parentVersion));
        endUpdateAction(component);
        return;
    }
    component->setVersion(found->version());
    bindMetaThen(component, [this, component] { endUpdateAction(component); });
}

void ComponentUpdateTask::importantVersionChanged(const ComponentPtr& component, const QString& oldVersion)
{
    qCDebug(instanceProfileResolveC).noquote()
        << logPrefix() << "UpdateImportantChanged" << component->getID() << ":" << component->getVersion()
        << "was changed from" << oldVersion << "updating linked components";
    afterLoad(m_index->loadVersion(component->getID(), oldVersion),
              [this, component, oldVersion] { linkToImportantChange(component, oldVersion); });
}

void ComponentUpdateTask::linkToImportantChange(const ComponentPtr& component, const QString& oldVersion)
{
    const auto old = m_index->get(component->getID(), oldVersion);
    // What only the old version needed goes; an entry that never loaded names nothing.
    if (old && old->data()) {
        for (const Meta::Require& required : old->requirements()) {
            if (findRequirement(component->m_cachedRequires, required.uid))
                continue;
            if (const auto dropped = list().getComponent(required.uid)) {
                dropped->setUpdateAction(UpdateActionRemove{});
                m_repeatSweep = true;
            }
        }
    }

    for (const auto& linked : collectTreeLinked(component->getID())) {
        if (linked->isCustom())
            continue;
        const Meta::Require* required = findRequirement(component->m_cachedRequires, linked->getID());
        const QString named = !required                     ? QString()
                              : !required->equals.isEmpty() ? required->equals
                                                            : required->suggests;
        if (!named.isEmpty())
            linked->setUpdateAction(UpdateActionChangeVersion{named});
        else
            linked->setUpdateAction(UpdateActionLatestRecommendedCompatible{component->getID(), component->getName(),
                                                                            component->getVersion()});
        m_repeatSweep = true;
    }
    endUpdateAction(component);
}

QList<shared_qobject_ptr<Component>> ComponentUpdateTask::collectTreeLinked(const QString& uid)
{
    QList<shared_qobject_ptr<Component>> linked;
    for (const auto& component : list().components()) {
        qCDebug(instanceProfileResolveC).noquote()
            << logPrefix() << "scanning" << component->getID() << ":" << component->getVersion() << "for tree link";
        if (findRequirement(component->m_cachedRequires, uid)) {
            qCDebug(instanceProfileResolveC).noquote()
                << logPrefix() << component->getID() << ":" << component->getVersion() << "depends on" << uid;
            linked.append(component);
        }
    }
    const auto changed = list().getComponent(uid);
    if (!changed)
        return linked;
    changed->updateCachedData();
    qCDebug(instanceProfileResolveC).noquote() << logPrefix() << changed->getID() << ":" << changed->getVersion()
                                               << "has" << changed->m_cachedRequires.size() << "dependencies";
    for (const Meta::Require& required : changed->m_cachedRequires) {
        qCDebug(instanceProfileC).noquote() << logPrefix() << uid << "depends on" << required.uid;
        if (const auto present = list().getComponent(required.uid)) {
            qCDebug(instanceProfileC).noquote() << logPrefix() << present->getID() << "is present";
            linked.append(present);
        }
    }
    return linked;
}
