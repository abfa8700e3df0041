#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

#include "instances/BackoffSeries.h"
#include "instances/InstanceList.h"
#include "instances/InstanceTask.h"

class SettingsObject;

// Runs an instance task in a fresh staging folder under ".tmp" and, when it succeeds, commits the folder
// into the instances folder; a blocked commit is retried with growing waits. A failed or aborted task
// leaves no staging folder behind.
class InstanceStaging : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstanceStaging)
public:
    static constexpr quint32 minBackoff = 1;
    static constexpr quint32 maxBackoff = 16;

    InstanceStaging(InstanceList* parent, InstanceTask* child, SettingsObject* globalSettings);
    ~InstanceStaging() override;

    QStringList warnings() const override;
    bool canAbort() const override;
    // Empty until the task has made it.
    QString stagingPath() const { return m_stagingPath; }
    // Empty until the commit placed the instance.
    QString committedInstanceId() const { return m_committedInstanceId; }

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private Q_SLOTS:
    void childSucceeded();
    void childFailed(const QString& reason);
    void childAborted();

private:
    void commit();
    void commitLanded();
    void failUnlanded(const QStringList& unlanded);
    void committedOrNot(const InstanceList::CommitResult& result);

    InstanceList* m_parent;
    BackoffSeries m_backoff{minBackoff, maxBackoff};
    QString m_stagingPath;
    QString m_committedInstanceId;
    std::unique_ptr<InstanceTask> m_child;
    QTimer m_backoffTimer;
    // The instance an update replaces holds its writes until the commit takes them over.
    bool m_writesHeld = false;
    // While the staging folder is made, before the child starts; a stop asked meanwhile goes to the child then.
    bool m_preparing = false;
    bool m_stopAsked = false;
};
