#pragma once

#include <QDateTime>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QTimer>
#include <optional>

#include "tasks/KeptOutput.h"
#include "tasks/SerialPoolQueue.h"
#include "updater/ExternalUpdater.h"

class ProcessOutputLines;
class UpdaterPrompts;

// The updater that hands checking and installing to the separate updater program beside the launcher. Its
// options live in "tavrolauncher_update.cfg" in the data folder. Checks run the program without blocking,
// with time limits for its start and its end; automatic checks and installs wait while a game runs.
class TavroExternalUpdater final : public ExternalUpdater
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TavroExternalUpdater)
public:
    // Exit codes of a check.
    enum CheckExit { NoUpdate = 0, CheckFailed = 1, UpdateAvailable = 100 };

    // What the updater's settings file in the data folder holds.
    struct Stored
    {
        bool allowBeta = false;
        bool autoCheck = true;
        // Seconds between checks, when a whole number is stored.
        std::optional<int> interval;
        QDateTime lastCheck;
        // The versions the player chose to skip.
        QSet<QString> skippedTags;
    };
    // Reads the file, on any thread: it waits for the disk.
    static Stored readStored(const QString& dataFolder);

    // `prompts` (not owned) outlives the updater. `version` is the launcher's printable version. `stored` is
    // what readStored() found in `dataFolder`.
    TavroExternalUpdater(UpdaterPrompts* prompts,
                         const QString& applicationFolder,
                         const QString& dataFolder,
                         const QString& version,
                         Stored stored,
                         QObject* parent = nullptr);
    ~TavroExternalUpdater() override;

    // The program started for checks and installs: only this file, and only when it is an executable file.
    static QString programPath(const QString& applicationFolder);
    // How long the program may take to start and then to finish a check.
    void setTimeLimits(int startMs, int finishMs);
    const QTimer& autoCheckTimer() const { return m_autoCheckTimer; }
    bool isChecking() const { return m_check != nullptr; }

    void checkForUpdates() override { checkForUpdates(true); }
    bool getAutomaticallyChecksForUpdates() override { return m_autoCheck; }
    double getUpdateCheckInterval() override { return m_updateInterval; }
    bool getBetaAllowed() override { return m_allowBeta; }
    void setAutomaticallyChecksForUpdates(bool check) override;
    void setUpdateCheckInterval(double seconds) override;
    void setBetaAllowed(bool allowed) override;

public Q_SLOTS:
    // False while a game runs: automatic checks wait for it to end and installs are refused.
    void setUpdatesAllowed(bool allowed);

private Q_SLOTS:
    void autoCheckTimerFired();

private:
    void resetAutoCheckTimer();
    void checkForUpdates(bool triggeredByUser);
    // Once the program was found runnable.
    void startCheck(const QString& program);
    void checkLimitReached();
    // Once what the check said before its time ran out is in.
    void checkTimedOut(const QString& timedOut);
    void checkFailedToStart(const QString& reason);
    void checkFinished(int exitCode, QProcess::ExitStatus status);
    // Once the check's last lines are in.
    void checkAnswered(int exitCode);
    void completeCheck();
    void offerUpdate(const QString& versionName,
                     const QString& versionTag,
                     const QString& releaseNotes,
                     bool triggeredByUser);
    void performUpdate(const QString& versionTag);
    QStringList withBetaFlag(QStringList arguments) const;
    QProcessEnvironment programEnvironment() const;
    void emitCanCheck();
    // Writes one value (an invalid one removes it) and syncs the file, on the pool in the order asked: each
    // sync replaces the whole file, which the window must not wait for.
    void storeSetting(const QString& key, const QVariant& value);

    UpdaterPrompts* m_prompts;
    QString m_applicationFolder;
    QString m_dataFolder;
    QString m_version;
    QTimer m_autoCheckTimer;
    bool m_allowBeta = false;
    bool m_autoCheck = true;
    double m_updateInterval = 86400;
    QDateTime m_lastCheck;
    // Written on the pool, one change at a time.
    QString m_settingsFile;
    QSet<QString> m_skippedTags;
    SerialPoolQueue m_settingsWrites{"updater settings"};

    bool m_updatesAllowed = true;
    bool m_autoCheckWaiting = false;
    // The running check and what it was started for.
    QPointer<QProcess> m_check;
    // The check's output as lines, split off this thread; the check's child.
    ProcessOutputLines* m_checkOutput = nullptr;
    KeptStreams m_checkKept;
    bool m_checkByUser = false;
    bool m_checkStarted = false;
    // An install is being looked at and started on the pool.
    bool m_installStarting = false;
    QTimer m_limitTimer;
    int m_startLimitMs = 5000;
    int m_finishLimitMs = 60000;
};
