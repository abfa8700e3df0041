#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "tasks/Task.h"

class QLabel;
class QProgressBar;

// An inline bar, optionally with a status label, that follows a task without a dialog. Not owning.
class ProgressWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgressWidget)
public:
    explicit ProgressWidget(QWidget* parent = nullptr, bool withLabel = true);

    // Hide again when the watched task finishes.
    void setAutoHide(bool autoHide) { m_autoHide = autoHide; }
    // An empty format hides the bar's text.
    void progressFormat(const QString& format);
    void reset();

    QLabel* label() const { return m_label; }
    QProgressBar* bar() const { return m_bar; }

public Q_SLOTS:
    // Null is ignored: the previous task stays watched.
    void watch(Task* task);
    void start(Task* task);
    // Runs a local event loop until the task finished; true when it succeeded.
    bool exec(Task::Ptr task);
    void show();
    void hide();

private Q_SLOTS:
    void handleTaskFinish();
    void handleTaskStatus(const QString& status);
    void handleTaskProgress(qint64 current, qint64 total);
    void taskDestroyed();

private:
    QLabel* m_label = nullptr;
    QProgressBar* m_bar;
    QPointer<Task> m_task;
    QList<QMetaObject::Connection> m_taskConnections;
    bool m_autoHide = false;
};
