#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QUuid>
#include <memory>

#include "tasks/Task.h"

class SubTaskProgressBar;

namespace Ui {
class ProgressDialog;
}

// Runs a task modally and shows its status, overall progress and one bar per running step. The result is
// Accepted when the task succeeded. The task is not owned, except through the unique_ptr forms.
class ProgressDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgressDialog)
public:
    explicit ProgressDialog(QWidget* parent = nullptr);
    ~ProgressDialog() override;

    void updateSize(bool recenterParent = false);

    int execWithTask(Task* task);
    int execWithTask(std::unique_ptr<Task>&& task);
    int execWithTask(std::unique_ptr<Task>& task);

    void setSkipButton(bool present, const QString& label = QString());

    Task* getTask() const { return m_task; }
    // The bar shown for a step, or null; for the dialog's owner and tests.
    SubTaskProgressBar* stepBar(const QUuid& uid) const { return m_taskProgress.value(uid); }

public Q_SLOTS:
    void onTaskStarted();
    void onTaskFailed(QString failure);
    void onTaskSucceeded();
    void changeStatus(const QString& status);
    void changeProgress(qint64 current, qint64 total);
    void changeStepProgress(const TaskStepProgress& taskProgress);

private Q_SLOTS:
    void skipButtonClicked(bool checked);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool handleImmediateResult(QDialog::DialogCode& result);
    void addTaskProgress(const TaskStepProgress& taskProgress);

    Ui::ProgressDialog* ui;
    Task* m_task = nullptr;
    QList<QMetaObject::Connection> m_taskConnections;
    QHash<QUuid, SubTaskProgressBar*> m_taskProgress;
};
