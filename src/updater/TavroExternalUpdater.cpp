#include "TavroExternalUpdater.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <climits>

#include "base/BuildConfig.h"
#include "tasks/GuardedPoolRun.h"
#include "tasks/ProcessOutputLines.h"
#include "updater/UpdaterPrompts.h"
#include "util/MainThreadCheck.h"

namespace {
constexpr double g_defaultUpdateInterval = 86400;

// The text after the first ": " of a line of the program's answer.
QString updaterAnswerValue(const QString& line)
{
    const qsizetype colon = line.indexOf(": ");
    return colon < 0 ? QString() : line.mid(colon + 2).trimmed();
}

// A stat, on the pool: a slow disk must not hold the window at each check.
bool isRunnableFile(const QString& program)
{
    MainThreadCheck::warnIfMain("looking at the updater program");
    const QFileInfo info(program);
    return info.isFile() && info.isExecutable();
}

// Killed and left to end by itself: a wait for a killed program's end would hold the window. It goes once it ended.
void killAndLetGo(QProcess* process)
{
    // The application holds it until it ended, so one still ending at quit goes with the application.
    process->setParent(QCoreApplication::instance());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    if (process->state() == QProcess::NotRunning)
        process->deleteLater();
    else
        process->kill();
}

struct InstallStart
{
    bool found = false;
    bool started = false;
    QString error;
};

const QString settingsFileName = QStringLiteral("tavrolauncher_update.cfg");
const QString skipPrefix = QStringLiteral("skip/");
}  // namespace

TavroExternalUpdater::Stored TavroExternalUpdater::readStored(const QString& dataFolder)
{
    MainThreadCheck::warnIfMain("reading the updater's settings");
    const QSettings settings(QDir(dataFolder).filePath(settingsFileName), QSettings::IniFormat);
    Stored stored;
    stored.allowBeta = settings.value("allow_beta", false).toBool();
    stored.autoCheck = settings.value("auto_check", true).toBool();
    bool isInteger = false;
    const int interval = settings.value("update_interval").toString().toInt(&isInteger);
    if (isInteger)
        stored.interval = interval;
    stored.lastCheck = QDateTime::fromString(settings.value("last_check").toString(), Qt::ISODate);
    for (const QString& key : settings.allKeys())
        if (key.startsWith(skipPrefix) && settings.value(key, false).toBool())
            stored.skippedTags.insert(key.mid(skipPrefix.size()));
    return stored;
}

TavroExternalUpdater::TavroExternalUpdater(UpdaterPrompts* prompts,
                                           const QString& applicationFolder,
                                           const QString& dataFolder,
                                           const QString& version,
                                           Stored stored,
                                           QObject* parent)
    : ExternalUpdater(parent)
    , m_prompts(prompts)
    , m_applicationFolder(applicationFolder)
    , m_dataFolder(QDir(dataFolder).absolutePath())
    , m_version(version)
    , m_allowBeta(stored.allowBeta)
    , m_autoCheck(stored.autoCheck)
    , m_updateInterval(stored.interval.value_or(g_defaultUpdateInterval))
    , m_lastCheck(stored.lastCheck)
    , m_settingsFile(QDir(m_dataFolder).filePath(settingsFileName))
    , m_skippedTags(std::move(stored.skippedTags))
{
    m_autoCheckTimer.setSingleShot(true);
    m_limitTimer.setSingleShot(true);
    connect(&m_limitTimer, &QTimer::timeout, this, &TavroExternalUpdater::checkLimitReached);

    connect(&m_autoCheckTimer, &QTimer::timeout, this, &TavroExternalUpdater::autoCheckTimerFired);
    resetAutoCheckTimer();
    if (m_updateInterval == 0)
        checkForUpdates(false);
}

TavroExternalUpdater::~TavroExternalUpdater()
{
    if (m_check) {
        disconnect(m_check, nullptr, this, nullptr);
        disconnect(m_checkOutput, nullptr, this, nullptr);
        killAndLetGo(m_check);
    }
}

QString TavroExternalUpdater::programPath(const QString& applicationFolder)
{
    return QDir(QDir(applicationFolder).absolutePath()).filePath(BuildConfig.binaryName + "_updater");
}

void TavroExternalUpdater::setTimeLimits(int startMs, int finishMs)
{
    m_startLimitMs = startMs;
    m_finishLimitMs = finishMs;
}

void TavroExternalUpdater::setAutomaticallyChecksForUpdates(bool check)
{
    m_autoCheck = check;
    storeSetting("auto_check", check);
    resetAutoCheckTimer();
}

void TavroExternalUpdater::setUpdateCheckInterval(double seconds)
{
    m_updateInterval = seconds;
    storeSetting("update_interval", seconds);
    resetAutoCheckTimer();
}

void TavroExternalUpdater::setBetaAllowed(bool allowed)
{
    m_allowBeta = allowed;
    storeSetting("allow_beta", allowed);
}

void TavroExternalUpdater::storeSetting(const QString& key, const QVariant& value)
{
    m_settingsWrites.run(this, [file = m_settingsFile, key, value] {
        MainThreadCheck::warnIfMain("writing the updater's settings");
        QSettings settings(file, QSettings::IniFormat);
        if (value.isValid())
            settings.setValue(key, value);
        else
            settings.remove(key);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            qWarning() << "Could not save the updater's settings to" << file;
        return settings.status() == QSettings::NoError;
    });
}

void TavroExternalUpdater::setUpdatesAllowed(bool allowed)
{
    m_updatesAllowed = allowed;
    emitCanCheck();
    if (allowed && m_autoCheckWaiting) {
        m_autoCheckWaiting = false;
        checkForUpdates(false);
    }
}

void TavroExternalUpdater::resetAutoCheckTimer()
{
    if (m_autoCheck && m_updateInterval > 0) {
        int timeoutMs = 0;
        if (m_lastCheck.isValid()) {
            const qint64 secondsLeft =
                qint64(m_updateInterval - double(m_lastCheck.secsTo(QDateTime::currentDateTime())));
            if (secondsLeft >= INT_MAX / 1000 + 1)
                timeoutMs = INT_MAX;
            else
                timeoutMs = int(std::max<qint64>(secondsLeft, 0) * 1000);
        }
        qDebug() << "Auto update timer starting," << timeoutMs / 1000 << "seconds left";
        m_autoCheckTimer.start(timeoutMs);
    } else {
        m_autoCheckTimer.stop();
    }
}

void TavroExternalUpdater::autoCheckTimerFired()
{
    qDebug() << "Auto update Timer fired";
    checkForUpdates(false);
}

QStringList TavroExternalUpdater::withBetaFlag(QStringList arguments) const
{
    if (m_allowBeta)
        arguments << "--pre-release";
    return arguments;
}

QProcessEnvironment TavroExternalUpdater::programEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("__COMPAT_LAYER", "RUNASINVOKER");
    return environment;
}

void TavroExternalUpdater::emitCanCheck()
{
    emit canCheckForUpdatesChanged(m_updatesAllowed && !m_check);
}

void TavroExternalUpdater::checkForUpdates(bool triggeredByUser)
{
    if (m_check) {
        qDebug() << "Ignored update check request: a check is running already";
        return;
    }
    // A check found while a game runs would offer to quit the launcher under it.
    if (!triggeredByUser && !m_updatesAllowed) {
        qDebug() << "Automatic update check waits until no game runs";
        m_autoCheckWaiting = true;
        return;
    }
    m_checkByUser = triggeredByUser;
    m_checkStarted = false;
    m_prompts->checkStarted(triggeredByUser);

    const QString program = programPath(m_applicationFolder);
    m_check = new QProcess(this);
    m_checkOutput = new ProcessOutputLines(m_check, QStringConverter::Utf8);
    m_checkKept.clear();
    m_checkKept.follow(m_checkOutput, this);
    emitCanCheck();
    runOnPoolFor(
        m_check, [program] { return isRunnableFile(program); },
        [this, process = m_check.data(), program](bool runnable) {
            if (process != m_check)
                return;
            if (!runnable) {
                checkFailedToStart(tr("The updater program %1 is missing or cannot be run").arg(program));
                return;
            }
            startCheck(program);
        });
}

void TavroExternalUpdater::startCheck(const QString& program)
{
    m_check->setProcessEnvironment(programEnvironment());
    connect(m_check, &QProcess::started, this, [this] {
        m_checkStarted = true;
        m_limitTimer.start(m_finishLimitMs);
    });
    connect(m_check, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && m_check)
            checkFailedToStart(m_check->errorString());
    });
    connect(m_check, &QProcess::finished, this, &TavroExternalUpdater::checkFinished);
    m_limitTimer.start(m_startLimitMs);
    m_check->start(program, withBetaFlag({"--check-only", "--dir", m_dataFolder, "--debug"}));
}

void TavroExternalUpdater::checkLimitReached()
{
    if (!m_check)
        return;
    // Nobody waited on the process, so its own error string says nothing; what happened is that time ran out.
    const QString timedOut = tr("Process operation timed out");
    if (!m_checkStarted) {
        checkFailedToStart(timedOut);
        return;
    }
    disconnect(m_check, nullptr, this, nullptr);
    // What it said so far is shown once it has been split; it is not let go before, so that its lines still land.
    m_checkOutput->stopReading();
    m_checkOutput->afterLastLines(this, [this, timedOut] { checkTimedOut(timedOut); });
}

void TavroExternalUpdater::checkTimedOut(const QString& timedOut)
{
    QProcess* process = m_check;
    disconnect(m_checkOutput, nullptr, this, nullptr);
    const QString output = m_checkKept.standardOutput.text() + m_checkKept.standardError.text();
    qDebug() << "Updater failed to close after 60 seconds."
             << "reason:" << process->error() << timedOut;
    const QString reason = timedOut;
    killAndLetGo(process);
    m_check = nullptr;
    m_prompts->checkEnded();
    m_prompts->showMessage(UpdaterPrompts::Icon::Information, tr("Update Check Failed"),
                           tr("Updater failed to close 60 seconds\nReason: %1.").arg(reason), output);
    completeCheck();
}

void TavroExternalUpdater::checkFailedToStart(const QString& reason)
{
    m_limitTimer.stop();
    QProcess* process = m_check;
    m_check = nullptr;
    if (process) {
        disconnect(process, nullptr, this, nullptr);
        disconnect(m_checkOutput, nullptr, this, nullptr);
        qDebug() << "Failed to start updater after 5 seconds."
                 << "reason:" << process->error() << reason;
        killAndLetGo(process);
    }
    m_prompts->checkEnded();
    m_prompts->showMessage(UpdaterPrompts::Icon::Information, tr("Update Check Failed"),
                           tr("Failed to start after 5 seconds\nReason: %1.").arg(reason), QString());
    completeCheck();
}

void TavroExternalUpdater::checkFinished(int exitCode, QProcess::ExitStatus status)
{
    // A crash says nothing about updates.
    if (status == QProcess::CrashExit)
        exitCode = -1;
    m_limitTimer.stop();
    m_checkOutput->afterLastLines(this, [this, exitCode] { checkAnswered(exitCode); });
}

void TavroExternalUpdater::checkAnswered(int exitCode)
{
    QProcess* process = m_check;
    m_check = nullptr;
    disconnect(process, nullptr, this, nullptr);
    disconnect(m_checkOutput, nullptr, this, nullptr);
    const QString standardOutput = m_checkKept.standardOutput.text();
    const QString standardError = m_checkKept.standardError.text();
    process->deleteLater();
    m_prompts->checkEnded();

    switch (exitCode) {
        case NoUpdate:
            if (m_checkByUser) {
                qDebug() << "No update available";
                m_prompts->showMessage(UpdaterPrompts::Icon::Information, tr("No Update Available"),
                                       tr("You are running the latest version."), QString());
            }
            break;
        case CheckFailed:
            qDebug() << "Updater subprocess error" << standardError;
            m_prompts->showMessage(UpdaterPrompts::Icon::Warning, tr("Update Check Error"),
                                   tr("There was an error running the update check."), standardError);
            break;
        case UpdateAvailable: {
            const QStringList lines = standardOutput.split('\n');
            const QString name = updaterAnswerValue(lines.value(0));
            const QString tag = updaterAnswerValue(lines.value(1));
            const QString released = updaterAnswerValue(lines.value(2));
            const QString notes = lines.size() > 3 ? lines.mid(3).join('\n') : QString();
            qDebug() << "Update available:" << name << tag << released;
            qDebug() << "Update release notes:" << notes;
            // The check is complete before the offer, which may end the launcher.
            completeCheck();
            offerUpdate(name, tag, notes, m_checkByUser);
            return;
        }
        default:
            qDebug() << "Updater exited with unknown code" << exitCode;
            m_prompts->showMessage(UpdaterPrompts::Icon::Information, tr("Unknown Update Error"),
                                   tr("The updater exited with an unknown condition.\nExit Code: %1").arg(exitCode),
                                   tr("StdOut: %1\nStdErr: %2").arg(standardOutput, standardError));
            break;
    }
    completeCheck();
}

void TavroExternalUpdater::completeCheck()
{
    m_lastCheck = QDateTime::currentDateTime();
    storeSetting("last_check", m_lastCheck.toString(Qt::ISODate));
    resetAutoCheckTimer();
    emitCanCheck();
}

void TavroExternalUpdater::offerUpdate(const QString& versionName,
                                       const QString& versionTag,
                                       const QString& releaseNotes,
                                       bool triggeredByUser)
{
    const QString skipKey = skipPrefix + versionTag;
    if (!triggeredByUser && m_skippedTags.contains(versionTag))
        return;
    const int result = m_prompts->offerUpdate(m_version, versionName, releaseNotes);
    qDebug() << "offer dlg result" << result;
    const bool skipped = result == UpdaterPrompts::Skip;
    if (skipped)
        m_skippedTags.insert(versionTag);
    else
        m_skippedTags.remove(versionTag);
    storeSetting(skipKey, skipped ? QVariant(true) : QVariant());
    if (result == UpdaterPrompts::Install)
        performUpdate(versionTag);
}

void TavroExternalUpdater::performUpdate(const QString& versionTag)
{
    // Quitting now would end the running game's log and play time with it.
    if (!m_updatesAllowed) {
        m_prompts->showMessage(UpdaterPrompts::Icon::Warning, tr("Update Not Installed"),
                               tr("The update cannot be installed while a game is running. Close the game and "
                                  "check for updates again."),
                               QString());
        return;
    }
    // A second install asked while the first is being started would start the updater twice.
    if (m_installStarting)
        return;
    m_installStarting = true;
    // Looked at and started on the pool; the launcher quits once the program runs on its own.
    runOnPoolFor(
        this,
        [program = programPath(m_applicationFolder),
         arguments = withBetaFlag({"--dir", m_dataFolder, "--install-version", versionTag}),
         environment = programEnvironment()] {
            InstallStart start;
            start.found = isRunnableFile(program);
            if (!start.found)
                return start;
            QProcess process;
            process.setProgram(program);
            process.setArguments(arguments);
            process.setProcessEnvironment(environment);
            start.started = process.startDetached();
            start.error = process.errorString();
            return start;
        },
        [this](const InstallStart& start) {
            m_installStarting = false;
            if (start.started) {
                m_prompts->quit();
                return;
            }
            qDebug() << "Failed to start updater:" << start.error;
            m_prompts->showMessage(UpdaterPrompts::Icon::Critical, tr("Update Failed"),
                                   tr("The updater could not be started, so the update was not installed.\nReason: %1.")
                                       .arg(start.found ? tr("the updater program could not be run")
                                                        : tr("the updater program is missing")),
                                   QString());
        });
}
