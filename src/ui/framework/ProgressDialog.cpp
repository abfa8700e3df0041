/*
 * Runs a task inside a modal event loop and mirrors its signals in labels and progress bars.
 * execWithTask stores the task, connects it, queues its start and enters exec(); success, failure
 * or abort then hides the dialog and so ends the loop. Step bars are created on a step's first
 * report and kept by uid. Changes of text, bars or button go through updateSize, which fits the
 * height and keeps the dialog centred.
 */
#include "ProgressDialog.h"

#include <QCloseEvent>
#include <QDebug>
#include <QKeyEvent>
#include <QMetaObject>
#include <QScrollArea>
#include <algorithm>
#include <limits>

#include "ui/framework/ProgressBarScale.h"
#include "ui/framework/ScreenFit.h"
#include "ui/framework/SubTaskProgressBar.h"
#include "ui_ProgressDialog.h"

namespace {
constexpr int g_progressDialogWidth = 480;
constexpr int g_progressDialogMinHeight = 60;
// The steps area's height in the form, before it holds any bar.
constexpr int g_stepsMinHeight = 100;
}  // namespace

ProgressDialog::ProgressDialog(QWidget* parent) : QDialog(parent), ui(new Ui::ProgressDialog)
{
    ui->setupUi(this);
    connect(ui->skipButton, &QAbstractButton::clicked, this, &ProgressDialog::skipButtonClicked);
    ui->taskProgressScrollArea->setHidden(true);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setAttribute(Qt::WA_QuitOnClose, true);
    ui->globalProgressBar->setRange(0, 100);
    ui->globalProgressBar->setValue(0);
    updateSize(true);
    setSkipButton(false);
}

ProgressDialog::~ProgressDialog()
{
    // A task that outlives the dialog must reach nothing of it.
    for (const auto& connection : std::as_const(m_taskConnections))
        disconnect(connection);
    delete ui;
}

void ProgressDialog::setSkipButton(bool present, const QString& label)
{
    // Without default role or keyboard focus, Enter cannot abort the task by accident.
    // keyPressEvent gives the button both once the user presses Tab.
    ui->skipButton->setAutoDefault(false);
    ui->skipButton->setDefault(false);
    ui->skipButton->setFocusPolicy(Qt::ClickFocus);
    ui->skipButton->setEnabled(present);
    ui->skipButton->setVisible(present);
    ui->skipButton->setText(label);
    updateSize();
}

void ProgressDialog::skipButtonClicked(bool)
{
    // This only asks for the abort; the dialog stays until the task emits aborted or ends
    // otherwise.
    if (ui->skipButton->isEnabled() && m_task)
        m_task->abort();
}

void ProgressDialog::updateSize(bool recenterParent)
{
    // Read before adjustSize() changes the geometry, as the centring below needs the old values.
    const QPoint oldPosition = pos();
    const QSize oldSize = size();
    const int spacing = layout()->spacing();

    int height = ui->globalStatusDetailsLabel->minimumSize().height() + ui->globalProgressBar->minimumSize().height() +
                 3 * spacing;
    // Every step's bar is shown, up to what the screen holds; past that the steps scroll.
    if (!ui->taskProgressScrollArea->isHidden()) {
        QScrollArea* steps = ui->taskProgressScrollArea;
        const int least = g_stepsMinHeight;
        // The height at which all step bars fit without scrolling.
        const int wanted = steps->widget()->sizeHint().height() + 2 * steps->frameWidth();
        const int room = ScreenFit::fittedFor(this, QSize(g_progressDialogWidth, 600)).height() - height - spacing;
        // std::clamp needs an upper bound no lower than its lower one, hence the inner max. With
        // 250 wanted, at least 100 and room for 180, the area gets 180; with room for only 60 it
        // still gets 100.
        const int shown = std::clamp(wanted, least, std::max(room, least));
        steps->setMinimumHeight(shown);
        height += shown + spacing;
    }
    if (ui->skipButton->isVisible())
        height += ui->skipButton->height() + spacing;
    setMinimumSize(g_progressDialogWidth, qMax(height, g_progressDialogMinHeight));
    adjustSize();

    QPoint position = oldPosition;
    const QSize newSize = size();
    if (recenterParent && parentWidget()) {
        const QSize free = parentWidget()->size() - newSize;
        // Centres over the parent: a 480 wide dialog on a 1000 wide parent starts 260 to the right
        // of the parent's left edge.
        position = parentWidget()->pos() + QPoint(free.width() / 2, free.height() / 2);
    } else if (newSize != oldSize) {
        // Keep the centre where it was.
        const QSize grown = oldSize - newSize;
        // The difference is negative when the dialog grows: from 100 to 160 high it is -60, so the
        // dialog moves up by 30.
        position = oldPosition + QPoint(grown.width() / 2, grown.height() / 2);
    }
    move(qMax(position.x(), 0), qMax(position.y(), 0));
}

// Returns false and leaves result untouched while the task is unfinished; otherwise sets it from
// the task's success.
bool ProgressDialog::handleImmediateResult(QDialog::DialogCode& result)
{
    if (!m_task->isFinished())
        return false;
    result = m_task->wasSuccessful() ? QDialog::Accepted : QDialog::Rejected;
    return true;
}

int ProgressDialog::execWithTask(Task* task)
{
    // Set before anything else, because handleImmediateResult and the slots read the task from
    // here.
    m_task = task;
    if (!task) {
        qDebug() << "Programmer error: Progress dialog created with null task.";
        return QDialog::Accepted;
    }
    QDialog::DialogCode result{};
    // A finished task will send no further signal to close the dialog, so its result is returned
    // without showing anything.
    if (handleImmediateResult(result))
        return result;

    m_taskConnections.append(connect(task, &Task::started, this, &ProgressDialog::onTaskStarted));
    m_taskConnections.append(connect(task, &Task::failed, this, &ProgressDialog::onTaskFailed));
    m_taskConnections.append(connect(task, &Task::succeeded, this, &ProgressDialog::onTaskSucceeded));
    // Status and details share one slot, which ignores the text it is passed and reads both from
    // the task.
    m_taskConnections.append(connect(task, &Task::status, this, &ProgressDialog::changeStatus));
    m_taskConnections.append(connect(task, &Task::details, this, &ProgressDialog::changeStatus));
    m_taskConnections.append(connect(task, &Task::stepProgress, this, &ProgressDialog::changeStepProgress));
    m_taskConnections.append(connect(task, &Task::progress, this, &ProgressDialog::changeProgress));
    // Hiding ends exec() without setting a result, so an aborted task returns Rejected, the value
    // exec() starts with.
    m_taskConnections.append(connect(task, &Task::aborted, this, &QDialog::hide));
    m_taskConnections.append(connect(task, &Task::abortStatusChanged, ui->skipButton, &QPushButton::setEnabled));
    m_taskConnections.append(connect(task, &Task::abortButtonTextChanged, ui->skipButton, &QPushButton::setText));

    // A task not marked as multi-step starts without the steps area; changeStepProgress opens it
    // if a step reports after all.
    ui->taskProgressScrollArea->setHidden(!task->isMultiStep());
    updateSize();

    if (task->isRunning()) {
        // A running task may have sent its signals before they were connected, so its present
        // state is fetched once.
        changeStatus(QString());
        changeProgress(task->getProgressValue(), task->getProgressTotal());
    } else {
        // Queued so that the task starts inside exec()'s event loop. Started directly, a quick
        // task could finish before exec(), which would then show the dialog with no signal left to
        // close it.
        QMetaObject::invokeMethod(task, &Task::start, Qt::QueuedConnection);
    }
    return exec();
}

int ProgressDialog::execWithTask(std::unique_ptr<Task>&& task)
{
    // The task is deleted after the dialog is destroyed, not when exec() returns, so getTask()
    // stays usable in between.
    connect(this, &QObject::destroyed, task.get(), &QObject::deleteLater);
    return execWithTask(task.release());
}

// Takes ownership as the rvalue form does: the caller's pointer is empty afterwards.
int ProgressDialog::execWithTask(std::unique_ptr<Task>& task)
{
    connect(this, &QObject::destroyed, task.get(), &QObject::deleteLater);
    return execWithTask(task.release());
}

void ProgressDialog::onTaskStarted() {}

void ProgressDialog::onTaskFailed(QString)
{
    reject();
    hide();
}

void ProgressDialog::onTaskSucceeded()
{
    accept();
    hide();
}

void ProgressDialog::changeStatus(const QString&)
{
    ui->globalStatusLabel->setText(m_task->getStatusText());
    ui->globalStatusLabel->adjustSize();
    ui->globalStatusDetailsLabel->setText(m_task->getDetailsText());
    ui->globalStatusDetailsLabel->adjustSize();
    updateSize();
}

void ProgressDialog::changeProgress(qint64 current, qint64 total)
{
    const auto [value, maximum] = progressBarValues(current, total);
    // The maximum goes first, since QProgressBar ignores a value outside its range: moving from a
    // maximum of 100 to 300 of 500, the 300 would be lost. A maximum of 0 shows a busy bar.
    ui->globalProgressBar->setMaximum(maximum);
    ui->globalProgressBar->setValue(value);
}

void ProgressDialog::addTaskProgress(const TaskStepProgress& taskProgress)
{
    SubTaskProgressBar* bar = SubTaskProgressBar::create(this);
    // Bars stay in the hash for the dialog's lifetime; those of ended steps are merely hidden and
    // are reused if the uid reports again.
    m_taskProgress.insert(taskProgress.uid, bar);
    ui->taskProgressLayout->addWidget(bar);
}

void ProgressDialog::changeStepProgress(const TaskStepProgress& taskProgress)
{
    if (ui->taskProgressScrollArea->isHidden()) {
        ui->taskProgressScrollArea->setHidden(false);
        updateSize();
    }
    const bool added = !m_taskProgress.contains(taskProgress.uid);
    if (added)
        addTaskProgress(taskProgress);
    SubTaskProgressBar* bar = m_taskProgress.value(taskProgress.uid);

    constexpr int barMax = std::numeric_limits<int>::max();
    // Only the fraction matters, so each bar runs to the largest int: 1 of 4 gives 0.25 and a
    // value of 536870911. A fraction above 1 is cut to 1, and an unknown total gives the empty
    // range of a busy bar.
    if (taskProgress.total > 0) {
        bar->setRange(0, barMax);
        const double done = qBound(0.0, double(taskProgress.current) / double(taskProgress.total), 1.0);
        bar->setValue(int(done * barMax));
    } else {
        bar->setRange(0, 0);
    }
    bar->setStatus(taskProgress.status);
    bar->setDetails(taskProgress.details);
    const bool ongoing = taskProgress.state == TaskStepState::Waiting || taskProgress.state == TaskStepState::Running;
    // The dialog grows and shrinks with the bars it shows, so none is left behind a scroll bar.
    const bool changed = added || bar->isHidden() == ongoing;
    // Must come after `changed`, which compares the bar's old state with the new one. A hidden bar
    // whose step is ongoing gives true == true and triggers a resize; a visible one with an
    // ongoing step does not.
    bar->setHidden(!ongoing);
    if (changed)
        updateSize();
}

void ProgressDialog::keyPressEvent(QKeyEvent* e)
{
    if (ui->skipButton->isVisible()) {
        if (e->key() == Qt::Key_Escape) {
            if (ui->skipButton->isEnabled())
                skipButtonClicked(true);
            // Escape is swallowed even when the button is disabled, so it cannot reject the
            // dialog.
            return;
        }
        if (e->key() == Qt::Key_Tab) {
            // From here on the button can hold keyboard focus and is the default, so Enter aborts
            // the task.
            ui->skipButton->setFocusPolicy(Qt::WheelFocus);
            ui->skipButton->setFocus();
            ui->skipButton->setAutoDefault(true);
            ui->skipButton->setDefault(true);
            return;
        }
    }
    // Escape would reject the dialog and report a failure while the task still runs.
    if (e->key() == Qt::Key_Escape && m_task && m_task->isRunning())
        return;
    QDialog::keyPressEvent(e);
}

void ProgressDialog::closeEvent(QCloseEvent* e)
{
    if (m_task && m_task->isRunning()) {
        // The window's close button cancels like the dialog's own button; the dialog goes when the task ends.
        if (ui->skipButton->isVisible() && ui->skipButton->isEnabled())
            skipButtonClicked(true);
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}
