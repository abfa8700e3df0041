#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>

class Task;

// Watches a task while it runs: counts its status, details and progress signals and those among them sent
// from any thread but the task's own, and meanwhile reads the task's texts and numbers on the task's
// thread, as a progress dialog does.
class TaskThreadProbe : public QObject
{
    Q_OBJECT
public:
    explicit TaskThreadProbe(Task* task);

    int changes() const { return m_changes; }
    int foreignChanges() const { return m_foreignChanges; }
    int polls() const { return m_polls; }

private:
    std::atomic_int m_changes = 0;
    std::atomic_int m_foreignChanges = 0;
    int m_polls = 0;
    QString m_lastStatus;
    qint64 m_lastProgress = 0;
    QTimer m_poll;
};
