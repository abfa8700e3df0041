#pragma once

#include <QString>
#include <functional>

#include "accounts/MinecraftAccount.h"

class QWidget;
class Task;

// Everything a launch asks the player or shows in a box on its way to the running game. The controller
// holds no widget code of its own, so tests answer these questions; LaunchQuestionBoxes asks them for real.
// Each question opens modally over `parent` (may be null).
class LaunchQuestions
{
public:
    virtual ~LaunchQuestions() = default;

    struct AccountChoice
    {
        MinecraftAccount::Ptr account;
        bool useAsDefault = false;
    };

    // False when the extra JVM arguments must be fixed first; the answer has told the player why.
    virtual bool acceptJvmArgs(QWidget* parent, const QString& jvmArgs) = 0;
    // An empty account when the player cancelled.
    virtual AccountChoice chooseAccount(QWidget* parent, const QString& message) = 0;
    // Runs `task` to its end while showing its progress; the player may abort it.
    virtual void showProgress(QWidget* parent, Task* task) = 0;
    // As showProgress, for a task that `start` sets going; a task that ends within a moment shows nothing.
    virtual void showProgressOf(QWidget* parent, Task* task, const std::function<void()>& start) = 0;
    virtual bool askToReauthenticate(QWidget* parent, const QString& reason) = 0;
    // A newly signed-in Microsoft account, or null when the sign-in was cancelled or failed.
    virtual MinecraftAccount::Ptr signInAgain(QWidget* parent) = 0;
    // True when the account now has a game profile.
    virtual bool setUpProfile(QWidget* parent, const MinecraftAccount::Ptr& account) = 0;
    // The chosen name; `ok` is false when the player cancelled.
    virtual QString askOfflineName(QWidget* parent,
                                   const QString& title,
                                   const QString& message,
                                   const QString& proposedName,
                                   bool* ok) = 0;
    // The game waits for the go while the profiler is set up; true when the player gave it.
    virtual bool waitForProfiler(QWidget* parent, const QString& message) = 0;
    virtual bool confirmKill(QWidget* parent) = 0;
    virtual void showError(QWidget* parent, const QString& title, const QString& text) = 0;
};
