#include "LaunchQuestionBoxes.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "tasks/Task.h"
#include "ui/accounts/ChooseOfflineNameDialog.h"
#include "ui/accounts/ProfileSelectDialog.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/java/JavaCommon.h"

namespace {
// How long a launch step runs before its progress dialog opens.
constexpr int g_quietStepMs = 400;

// Lets the event loop run until `task` ends or `ms` have passed; whether it ended.
bool finishesWithin(Task* task, int ms)
{
    if (task->isFinished())
        return true;
    QEventLoop wait;
    QObject::connect(task, &Task::finished, &wait, &QEventLoop::quit);
    QTimer::singleShot(ms, &wait, &QEventLoop::quit);
    // Nothing is on screen to explain a click yet; the player's input waits for the window.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    return task->isFinished();
}
}  // namespace

bool LaunchQuestionBoxes::acceptJvmArgs(QWidget* parent, const QString& jvmArgs)
{
    return JavaCommon::checkJVMArgs(jvmArgs, parent);
}

LaunchQuestions::AccountChoice LaunchQuestionBoxes::chooseAccount(QWidget* parent, const QString& message)
{
    ProfileSelectDialog dialog(m_accounts, message, ProfileSelectDialog::GlobalDefaultCheckbox, parent);
    dialog.exec();
    return {dialog.selectedAccount(), dialog.useAsGlobalDefault()};
}

void LaunchQuestionBoxes::showProgress(QWidget* parent, Task* task)
{
    ProgressDialog progress(parent);
    progress.setSkipButton(true, tr("Cancel"));
    progress.execWithTask(task);
}

void LaunchQuestionBoxes::showProgressOf(QWidget* parent, Task* task, const std::function<void()>& start)
{
    start();
    // A step with everything in place ends in a few milliseconds: a window for it would only flash, and
    // building one sets up the whole look before the game starts.
    if (finishesWithin(task, g_quietStepMs))
        return;
    ProgressDialog progress(parent);
    progress.setSkipButton(true, tr("Cancel"));
    progress.execWithTask(task);
}

bool LaunchQuestionBoxes::askToReauthenticate(QWidget* parent, const QString& reason)
{
    return QMessageBox::warning(parent, tr("Account refresh failed"),
                                tr("%1. Do you want to reauthenticate this account?").arg(reason),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

MinecraftAccount::Ptr LaunchQuestionBoxes::signInAgain(QWidget* parent)
{
    if (!m_signInDialog) {
        showError(parent, tr("Error"), tr("This launcher build cannot sign in to Microsoft accounts yet."));
        return nullptr;
    }
    return m_signInDialog(parent);
}

bool LaunchQuestionBoxes::setUpProfile(QWidget* parent, const MinecraftAccount::Ptr& account)
{
    if (!m_profileSetupDialog) {
        showError(parent, tr("Error"),
                  tr("The account '%1' has no game profile yet, and this launcher build cannot create one.")
                      .arg(account->displayName()));
        return false;
    }
    return m_profileSetupDialog(parent, account);
}

QString LaunchQuestionBoxes::askOfflineName(QWidget* parent,
                                            const QString& title,
                                            const QString& message,
                                            const QString& proposedName,
                                            bool* ok)
{
    ChooseOfflineNameDialog dialog(message, parent);
    dialog.setWindowTitle(title);
    dialog.setUsername(proposedName);
    *ok = dialog.exec() == QDialog::Accepted;
    return *ok ? dialog.getUsername() : QString();
}

bool LaunchQuestionBoxes::waitForProfiler(QWidget* parent, const QString& message)
{
    QMessageBox box(parent);
    box.setWindowTitle(tr("Waiting."));
    box.setIcon(QMessageBox::Information);
    box.setText(tr("The game launch is delayed until you press the button. This is the right time to setup the "
                   "profiler, as the profiler server is running now.\n\n%1")
                    .arg(message));
    QPushButton* launch = box.addButton(tr("&Launch"), QMessageBox::AcceptRole);
    box.exec();
    // A box ended by the program (its instance went, the launcher closes) is no go-ahead.
    return box.clickedButton() == launch;
}

bool LaunchQuestionBoxes::confirmKill(QWidget* parent)
{
    std::unique_ptr<QMessageBox> box(CustomMessageBox::selectable(
        parent, tr("Kill Minecraft?"),
        tr("This can cause the instance to get corrupted and should only be used if Minecraft is frozen for some "
           "reason"),
        QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes));
    return box->exec() == QMessageBox::Yes;
}

void LaunchQuestionBoxes::showError(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::critical(parent, title, text, QMessageBox::Ok);
}
