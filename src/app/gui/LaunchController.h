#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "app/gui/LaunchControllerBase.h"

class AccountList;
class LaunchHost;
class LaunchQuestions;
class LaunchTask;
class SettingsObject;
namespace Net {
class Context;
}  // namespace Net
struct AuthSession;

// Drives one launch from the player's request to the running game: checks the Java arguments, picks the
// account and the launch mode, asks for an offline name when needed, fills the session, has the instance
// build its launch task and answers that task's pauses. GUI thread only; its questions run nested event
// loops, so sign-in flows and timers go on while it waits.
class LaunchController final : public LaunchControllerBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LaunchController)
public:
    struct Services
    {
        AccountList* accounts = nullptr;
        // Remembers the last offline name.
        SettingsObject* globalSettings = nullptr;
        LaunchQuestions* questions = nullptr;
        // Opens (or raises) the instance's window on a page; "" for its default page.
        std::function<void(BaseInstance* instance, const QString& page)> showInstanceWindow;
        // Whether a widget is an instance window, which shows the launch's log itself.
        std::function<bool(QWidget* widget)> isInstanceWindow;
        // Handed to every launch; null: the built-in host.
        const LaunchHost* launchHost = nullptr;
        // Names the sign-in hosts in the launch log; null: the build's hosts.
        const Net::Context* net = nullptr;
        // The account service hosts the launch log resolves; empty: the sign-in hosts above and the build's
        // session and texture hosts.
        QStringList accountHosts{};
    };

    explicit LaunchController(Services services);
    ~LaunchController() override;

    LaunchMode actualLaunchMode() const { return m_actualMode; }
    std::shared_ptr<AuthSession> session() const { return m_session; }

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private Q_SLOTS:
    void readyForLaunch();
    void onSucceeded();
    void onFailed(QString reason);
    void onProgressRequested(Task* task);

private:
    enum class LaunchDecision { Undecided, Continue, Abort };

    void login();
    void decideAccount();
    LaunchDecision decideLaunchMode();
    bool reauthenticateAccount(const shared_qobject_ptr<MinecraftAccount>& account, const QString& reason);
    QString askOfflineName(const QString& playerName, bool* ok);
    // Fails the launch when the instance went.
    bool instanceStillThere();
    void launchInstance();
    void startLaunchTask();
    // The version and mode lines and, for a signed-in account, the service check go before the instance's steps.
    void printLaunchHeader();
    QStringList accountServiceHosts() const;
    // Once the profiler's install checked out.
    void startProfiler();
    void profilerAborted(const QString& message);
    void stopLaunchForProfiler();

    struct ProfilerCheck
    {
        bool installed = false;
        QString error;
    };
    // What launchInstance read on the pool.
    struct FilesLook
    {
        BaseInstance::SettingsReread settings;
        QVariant folder;
    };

    Services m_services;
    // The instance's files are being read on the pool; an abort meanwhile ends the launch at the read's end.
    bool m_lookingAtFiles = false;
    bool m_abortAsked = false;
    LaunchMode m_actualMode = LaunchMode::Normal;
    std::shared_ptr<AuthSession> m_session;
    shared_qobject_ptr<LaunchTask> m_launcher;
};
