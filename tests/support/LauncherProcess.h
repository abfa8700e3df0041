#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

// The launcher program built beside the test programs.
inline QString launcherProgramPath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../quillmere-launcher");
}

// A private home for launcher processes: its own data, config and runtime folders, so the processes of a
// test see each other and nothing else.
class LauncherHome
{
public:
    LauncherHome()
    {
        QDir(m_home.path()).mkpath("runtime");
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString path(const QString& relative = QString()) const
    {
        return relative.isEmpty() ? m_home.path() : m_home.filePath(relative);
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", path());
        env.insert("XDG_DATA_HOME", path("data"));
        env.insert("XDG_CONFIG_HOME", path("config"));
        env.insert("XDG_RUNTIME_DIR", path("runtime"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_LOGGING_RULES", "*.debug=true;qt.*.debug=false");
        env.remove("QUILLMERELAUNCHER_DATA_DIR");
        return env;
    }

private:
    QTemporaryDir m_home;
};

// One launcher process; killed when the test is done with it.
class LauncherProcess
{
public:
    LauncherProcess(const LauncherHome& home,
                    const QStringList& arguments,
                    const QString& program = launcherProgramPath(),
                    const QProcessEnvironment& extra = {})
    {
        QProcessEnvironment env = home.environment();
        for (const QString& key : extra.keys())
            env.insert(key, extra.value(key));
        process.setProcessEnvironment(env);
        process.start(program, arguments);
    }
    ~LauncherProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    Q_DISABLE_COPY_MOVE(LauncherProcess)

    // Waits until standard error holds `text`; false when the process ended or time ran out first.
    bool waitForError(const QByteArray& text, int timeoutMs = 20000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            errors += process.readAllStandardError();
            if (errors.contains(text))
                return true;
            if (process.state() == QProcess::NotRunning)
                return false;
            process.waitForReadyRead(50);
        }
        return false;
    }
    // Waits for the end; -1 when the process had to be killed.
    int waitForExit(int timeoutMs = 20000)
    {
        // waitForFinished() is false for a process that has already ended.
        if (process.state() != QProcess::NotRunning && !process.waitForFinished(timeoutMs))
            return -1;
        errors += process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    bool isRunning() const { return process.state() != QProcess::NotRunning; }

    QProcess process;
    QByteArray errors;
};
