#pragma once

#include <QMetaType>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <optional>

#include "tasks/KeptOutput.h"
#include "tasks/ProcessOutputLines.h"
#include "tasks/Task.h"
#include "util/SharedQObjectPtr.h"
#include "versionfiles/JavaVersion.h"

// Runs a Java executable on the launcher's probe jar and reports what runtime it is. Every run ends with
// exactly one checkFinished(), emitted before the task itself ends.
class JavaChecker final : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JavaChecker)
public:
    using Ptr = shared_qobject_ptr<JavaChecker>;

    struct Result
    {
        enum class Validity { ProbeFailed = 0, InvalidOutput = 1, Valid = 2 };

        QString path;
        int id = 0;
        QString architecture;
        QString realArchitecture;
        JavaVersion javaVersion;
        QString javaVendor;
        QString standardOutput;
        QString standardError;
        bool is64Bit = false;
        Validity validity = Validity::ProbeFailed;
    };

    static constexpr int defaultTimeLimitMs = 15000;

    JavaChecker(QString path, QString args, int minMem, int maxMem, int permGen, int id);
    ~JavaChecker() override;

    int timeLimit() const { return m_timeLimitMs; }
    void setTimeLimit(int milliseconds) { m_timeLimitMs = milliseconds; }
    // Defaults to the jar installed beside the launcher, looked up on the pool when the probe first starts.
    void setCheckJarPath(const QString& path) { m_checkJarPath = path; }

    // Fills the runtime facts of `result` from the probe's standard output, one "key=value" property a line:
    // Valid when the architecture, version and vendor are all there, InvalidOutput otherwise.
    static void readProbeOutput(const QString& output, Result& result);

Q_SIGNALS:
    void checkFinished(const JavaChecker::Result& result);

protected:
    void executeTask() override;

private Q_SLOTS:
    void timeout();
    void finished(int exitcode, QProcess::ExitStatus status);
    void error(QProcess::ProcessError err);

private:
    // The arguments the executable is started with, for a probe jar at `jarPath`.
    QStringList processArguments(const QString& jarPath) const;
    // Runs the executable on the jar; an empty path ends the check without a run.
    void startProbe(const QString& checkJarPath);
    // Reports the run once its last output has been taken in.
    void ended(int exitcode, QProcess::ExitStatus status);
    Result baseResult() const;
    void report(const Result& result);

    // A child while it runs; let go through ProcessRetirement, never deleted here while running.
    QProcess* m_process = nullptr;
    // The process's output as lines, split off this thread; the process's child.
    ProcessOutputLines* m_output = nullptr;
    QTimer m_timer;
    KeptStreams m_kept;
    QString m_javaPath;
    // What is started: the path given, or what a bare name was found as on PATH.
    QString m_program;
    QString m_jvmArguments;
    int m_minMemory = 0;
    int m_maxMemory = 0;
    int m_permGen = 0;
    int m_id = 0;
    int m_timeLimitMs = defaultTimeLimitMs;
    std::optional<QString> m_checkJarPath;
    bool m_reported = false;
};

Q_DECLARE_METATYPE(JavaChecker::Result)
