/*
 * Chains local loads of index, list and version through afterLocalLoad(), and turns to
 * loadOnline() at the first load that fails or when the list or version is still not loaded.
 * m_current holds the load being waited for. Each callback compares it with its own load and
 * checks isRunning(), so a late signal from a replaced load, or one after an abort, does nothing.
 */
#include "VerifiedCopiesLoad.h"

#include "meta/Index.h"

namespace Meta {
VerifiedCopiesLoad::VerifiedCopiesLoad(Index* index, QString uid, QString version)
    : Task(true), m_index(index), m_uid(std::move(uid)), m_versionId(std::move(version))
{}

bool VerifiedCopiesLoad::canAbort() const
{
    return !m_current.get() || m_current.get()->canAbort();
}

bool VerifiedCopiesLoad::abort()
{
    if (!isRunning())
        return Task::abort();
    m_current.abort();
    emitAborted();
    return true;
}

void VerifiedCopiesLoad::executeTask()
{
    m_list = m_index->get(m_uid);
    m_version = m_list->getVersion(m_versionId);
    // Asked in this run already: the online load needs no index request either.
    if (m_index->status() == BaseEntity::LoadStatus::Remote) {
        loadOnline();
        return;
    }
    afterLocalLoad(m_index->loadTask(Net::Mode::Offline), [this] {
        // Asked again because another caller's load may have fetched the index while its copy was
        // being read.
        if (m_index->status() == BaseEntity::LoadStatus::Remote)
            loadOnline();
        else
            afterLocalLoad(m_list->loadTask(Net::Mode::Offline), [this] { listCopyRead(); });
    });
}

void VerifiedCopiesLoad::afterLocalLoad(const Task::Ptr& load, std::function<void()> next)
{
    m_current.set(load, Task::ChildSlot::Forward::Nothing);
    // Connected before the start, so a load that ends within start() is still noticed. The
    // finished signal covers success, failure and abort alike.
    connect(load.get(), &Task::finished, this, [this, load, next = std::move(next)] {
        if (m_current.get() != load.get() || !isRunning())
            return;
        if (load->wasSuccessful())
            next();
        else
            loadOnline();
    });
    // A load handed out before may be running for another caller already.
    if (!load->isRunning())
        load->start();
}

void VerifiedCopiesLoad::listCopyRead()
{
    // The list's copy counts only when it holds what the index's copy announces for it.
    if (!m_list->isLoaded()) {
        loadOnline();
        return;
    }
    afterLocalLoad(m_version->loadTask(Net::Mode::Offline), [this] { versionCopyRead(); });
}

void VerifiedCopiesLoad::versionCopyRead()
{
    if (!m_version->isLoaded() || !m_version->data()) {
        loadOnline();
        return;
    }
    // The index request below is not a child of this task: its result is not connected, so a
    // failure or slow answer cannot change the success reported here.
    m_current.clear();
    const Task::Ptr check = m_index->loadTask(Net::Mode::Online);
    if (!check->isRunning())
        check->start();
    emitSucceeded();
}

void VerifiedCopiesLoad::loadOnline()
{
    // Without force, the index request is left out when the index was already fetched in this run.
    const Task::Ptr load = m_index->loadVersion(m_uid, m_versionId, Net::Mode::Online, false);
    m_current.set(load);
    connect(load.get(), &Task::succeeded, this, [this, load] {
        if (m_current.get() == load.get() && isRunning())
            emitSucceeded();
    });
    connect(load.get(), &Task::failed, this, [this, load](const QString& reason) {
        if (m_current.get() == load.get() && isRunning())
            emitFailedAfter(load.get(), reason);
    });
    connect(load.get(), &Task::aborted, this, [this, load] {
        if (m_current.get() == load.get() && isRunning())
            emitAborted();
    });
    load->start();
}
}  // namespace Meta
