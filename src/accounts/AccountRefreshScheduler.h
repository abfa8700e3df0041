#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>

#include "accounts/AuthFlow.h"
#include "accounts/MinecraftAccount.h"

class AccountList;

// The background refresh of a list's accounts: one account at a time, the default one first, a pause after
// each refresh and a longer one between passes over the list.
class AccountRefreshScheduler : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountRefreshScheduler)
public:
    struct Intervals
    {
        std::chrono::milliseconds next{20'000};
        std::chrono::milliseconds cycle{3'600'000};
    };
    using Clock = std::function<QDateTime()>;

    // The list owns the scheduler and outlives it.
    explicit AccountRefreshScheduler(const AccountList& accounts);

    void setIntervals(Intervals intervals) { m_intervals = intervals; }
    // The current time in UTC, as the refresh rule sees it.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Queues every account due, the default one first, and starts the next refresh.
    void fillQueue();
    // Starts the next due account of the queue unless a refresh runs; with none left, waits for the next pass.
    void tryNext();
    void queue(const QString& internalId);
    // To the front of the queue, started at once unless an account is busy.
    void request(const QString& internalId);
    // Internal ids waiting, front first.
    QStringList queued() const { return m_queue; }

private:
    bool dueForRefresh(const MinecraftAccount& account) const;
    void refreshEnded();
    void refreshSucceeded();
    void refreshFailed(QString reason);
    void refreshAborted();

    const AccountList& m_accounts;
    QStringList m_queue;
    QTimer m_cycleTimer;
    QTimer m_nextTimer;
    AuthFlow::Ptr m_current;
    Intervals m_intervals;
    Clock m_clock;
};
