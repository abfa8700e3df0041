#include "AccountRefreshScheduler.h"

#include <QtDebug>

#include "accounts/AccountList.h"

AccountRefreshScheduler::AccountRefreshScheduler(const AccountList& accounts)
    : m_accounts(accounts), m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    m_cycleTimer.setSingleShot(true);
    m_nextTimer.setSingleShot(true);
    connect(&m_cycleTimer, &QTimer::timeout, this, &AccountRefreshScheduler::fillQueue);
    connect(&m_nextTimer, &QTimer::timeout, this, &AccountRefreshScheduler::tryNext);
}

bool AccountRefreshScheduler::dueForRefresh(const MinecraftAccount& account) const
{
    return account.shouldRefresh(m_clock());
}

void AccountRefreshScheduler::fillQueue()
{
    const MinecraftAccount::Ptr defaultAccount = m_accounts.defaultAccount();
    if (defaultAccount && dueForRefresh(*defaultAccount)) {
        m_queue.append(defaultAccount->internalId());
        qDebug() << "AccountList: Queued default account with internal ID" << defaultAccount->internalId()
                 << "to refresh first";
    }
    for (int i = 0; i < m_accounts.count(); ++i) {
        const MinecraftAccount::Ptr& account = m_accounts.at(i);
        if (account != defaultAccount && dueForRefresh(*account))
            queue(account->internalId());
    }
    tryNext();
}

void AccountRefreshScheduler::queue(const QString& internalId)
{
    if (m_queue.contains(internalId))
        return;
    m_queue.append(internalId);
    qDebug() << "AccountList: Queued account with internal ID" << internalId << "to refresh";
}

void AccountRefreshScheduler::request(const QString& internalId)
{
    m_queue.removeAll(internalId);
    m_queue.prepend(internalId);
    qDebug() << "AccountList: Pushed account with internal ID" << internalId << "to the front of the queue";
    if (!m_accounts.isActive())
        tryNext();
}

void AccountRefreshScheduler::tryNext()
{
    // One background refresh at a time; the chain goes on when it ends.
    if (m_current)
        return;
    while (!m_queue.isEmpty()) {
        const QString id = m_queue.takeFirst();
        MinecraftAccount::Ptr account;
        for (int i = 0; i < m_accounts.count(); ++i) {
            if (m_accounts.at(i)->internalId() == id) {
                account = m_accounts.at(i);
                break;
            }
        }
        if (!account) {
            qDebug() << "RefreshSchedule: Account with internal ID" << id << "not found.";
            continue;
        }
        if (!dueForRefresh(*account)) {
            qDebug() << "RefreshSchedule: Skipping account" << account->profileName() << "with internal ID" << id
                     << "(no longer needs refresh)";
            continue;
        }
        m_current = account->refresh();
        if (!m_current)
            continue;
        AuthFlow* flow = m_current.get();
        connect(flow, &Task::succeeded, this, &AccountRefreshScheduler::refreshSucceeded);
        connect(flow, &Task::failed, this, &AccountRefreshScheduler::refreshFailed);
        connect(flow, &Task::aborted, this, &AccountRefreshScheduler::refreshAborted);
        qDebug() << "RefreshSchedule: Processing account" << account->profileName() << "with internal ID" << id;
        flow->start();
        return;
    }
    m_cycleTimer.start(m_intervals.cycle);
}

void AccountRefreshScheduler::refreshEnded()
{
    if (m_current)
        disconnect(m_current.get(), nullptr, this, nullptr);
    m_current.reset();
    m_nextTimer.start(m_intervals.next);
}

void AccountRefreshScheduler::refreshSucceeded()
{
    qDebug() << "RefreshSchedule: Background account refresh succeeded";
    refreshEnded();
}

void AccountRefreshScheduler::refreshFailed(QString reason)
{
    qDebug() << "RefreshSchedule: Background account refresh failed:" << reason;
    refreshEnded();
}

void AccountRefreshScheduler::refreshAborted()
{
    qDebug() << "RefreshSchedule: Background account refresh aborted";
    refreshEnded();
}
