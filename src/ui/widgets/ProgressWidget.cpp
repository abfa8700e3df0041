/*
 * Mirrors one task at a time in a progress bar and an optional label. watch connects the task's
 * signals to the handlers, while start and exec build on it and also launch a task that is not
 * running yet. The task is held through a guarded pointer, and the connections are kept in a list
 * so that the next watch can drop them.
 */
#include "ProgressWidget.h"

#include <QEventLoop>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QVBoxLayout>

#include "ui/framework/ProgressBarScale.h"

ProgressWidget::ProgressWidget(QWidget* parent, bool withLabel) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    // Without a label m_label stays null, which is why the handlers test it before writing text.
    if (withLabel) {
        m_label = new QLabel(this);
        m_label->setWordWrap(true);
        layout->addWidget(m_label);
    }
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    layout->addWidget(m_bar);
}

void ProgressWidget::progressFormat(const QString& format)
{
    if (format.isEmpty()) {
        m_bar->setTextVisible(false);
        return;
    }
    m_bar->setTextVisible(true);
    m_bar->setFormat(format);
}

void ProgressWidget::reset()
{
    m_bar->reset();
}

void ProgressWidget::watch(Task* task)
{
    if (!task)
        return;
    // Only the connections made here are cut; those that others made to the old task, such as the
    // quit in exec, stay.
    for (const auto& connection : std::as_const(m_taskConnections))
        disconnect(connection);
    m_taskConnections.clear();
    m_task = task;

    m_taskConnections.append(connect(task, &Task::finished, this, &ProgressWidget::handleTaskFinish));
    m_taskConnections.append(connect(task, &Task::status, this, &ProgressWidget::handleTaskStatus));
    m_taskConnections.append(connect(task, &Task::progress, this, &ProgressWidget::handleTaskProgress));
    m_taskConnections.append(connect(task, &QObject::destroyed, this, &ProgressWidget::taskDestroyed));
    if (task->isRunning())
        show();
    else
        m_taskConnections.append(connect(task, &Task::started, this, &ProgressWidget::show));
}

void ProgressWidget::start(Task* task)
{
    if (!task)
        return;
    watch(task);
    // Queued, so the task starts from the event loop after the caller has returned and can still
    // make its own connections.
    if (!m_task->isRunning())
        QMetaObject::invokeMethod(m_task, &Task::start, Qt::QueuedConnection);
}

bool ProgressWidget::exec(Task::Ptr task)
{
    if (!task)
        return false;
    QEventLoop loop;
    // Connected before the start is queued. A quit that came before loop.exec() would have no
    // effect, so the task must not finish between the two.
    connect(task.get(), &Task::finished, &loop, &QEventLoop::quit);
    watch(task.get());
    if (!task->isRunning())
        QMetaObject::invokeMethod(task.get(), &Task::start, Qt::QueuedConnection);
    if (!task->isFinished())
        loop.exec();
    return task->wasSuccessful();
}

void ProgressWidget::show()
{
    setHidden(false);
}

void ProgressWidget::hide()
{
    setHidden(true);
}

void ProgressWidget::handleTaskFinish()
{
    // The reason of a failure replaces the last status text; a success leaves that text as it is.
    if (m_task && !m_task->wasSuccessful() && m_label)
        m_label->setText(m_task->failReason());
    if (m_autoHide)
        hide();
}

void ProgressWidget::handleTaskStatus(const QString& status)
{
    if (m_label)
        m_label->setText(status);
}

void ProgressWidget::handleTaskProgress(qint64 current, qint64 total)
{
    const auto [value, maximum] = progressBarValues(current, total);
    // The maximum goes first because QProgressBar ignores a value outside its range: with the
    // maximum still at 100, a value of 300 would be lost.
    m_bar->setMaximum(maximum);
    m_bar->setValue(value);
}

void ProgressWidget::taskDestroyed()
{
    m_task = nullptr;
}
