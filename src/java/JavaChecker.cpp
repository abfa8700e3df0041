/*
 * Starts a Java executable on the probe jar and turns the properties it prints into a Result.
 * executeTask() settles the program and the jar, on the pool where something has to be looked up,
 * and startProbe() launches the process. From there error() ends a start that failed, while
 * finished() waits for the last output and ended() reads it. These ends call report() and then
 * emitSucceeded(), so an unusable runtime shows in the Result's validity and not as a failed task.
 */
#include "JavaChecker.h"

#include <QMap>
#include <utility>

#include "filesystem/PathUtils.h"
#include "java/JavaUtils.h"
#include "tasks/GuardedPoolRun.h"
#include "tasks/ProcessRetirement.h"
#include "util/Commandline.h"

namespace {
// Compared whole and with case; an architecture not listed here is reported as "32".
const QStringList s_64BitArchitectures = {"x86_64", "amd64", "aarch64", "arm64", "riscv64", "ppc64le", "ppc64"};

QMap<QString, QString> parseProperties(const QString& output)
{
    QMap<QString, QString> properties;
    for (QString line : output.split('\n', Qt::SkipEmptyParts)) {
        // Also drops a carriage return left before the line feed.
        line = line.trimmed();
        // Some runtimes print their own diagnostics among the properties.
        if (line.contains("/bedrock/strata"))
            continue;
        // Only lines with exactly two non-empty parts count: "java.vendor=" gives one part and
        // "a=b=c" three, so both are passed over. A key that comes twice keeps its last value.
        const QStringList parts = line.split('=', Qt::SkipEmptyParts);
        if (parts.size() == 2)
            properties.insert(parts[0], parts[1]);
    }
    return properties;
}

QStringList variableNames(const QProcessEnvironment& env)
{
    QStringList names = env.keys();
    names.sort();
    return names;
}
}  // namespace

JavaChecker::JavaChecker(QString path, QString args, int minMem, int maxMem, int permGen, int id)
    : Task(true)
    , m_javaPath(std::move(path))
    , m_jvmArguments(std::move(args))
    , m_minMemory(minMem)
    , m_maxMemory(maxMem)
    , m_permGen(permGen)
    , m_id(id)
{
    // Queued connections need the type registered to carry a Result.
    qRegisterMetaType<JavaChecker::Result>("JavaChecker::Result");
    m_timer.setSingleShot(true);
}

JavaChecker::~JavaChecker()
{
    // A probe dropped while running must not leave its runtime behind, nor wait here for the killed runtime.
    if (m_process) {
        // m_output is set and cleared together with m_process, so the one test covers both.
        // Disconnecting first keeps late signals from reaching an object that is being destroyed.
        m_process->disconnect(this);
        m_output->disconnect(this);
    }
    ProcessRetirement::retire(m_process);
}

// Options must come before "-jar", since the runtime hands what follows the jar to the program in
// it. A size of 0 leaves its option out: 512, 4096 and 128 give -Xms512m -Xmx4096m
// -XX:PermSize=128m, while 0, 4096 and 64 give only -Xmx4096m.
QStringList JavaChecker::processArguments(const QString& jarPath) const
{
    QStringList args;
    if (!m_jvmArguments.isEmpty())
        args << Commandline::splitArgs(m_jvmArguments);
    if (m_minMemory != 0)
        args << QString("-Xms%1m").arg(m_minMemory);
    if (m_maxMemory != 0)
        args << QString("-Xmx%1m").arg(m_maxMemory);
    // 64 MiB is the runtimes' own default, so it is never passed.
    if (m_permGen != 0 && m_permGen != 64)
        args << QString("-XX:PermSize=%1m").arg(m_permGen);
    args << "-jar" << jarPath;
    return args;
}

void JavaChecker::executeTask()
{
    // Cleared for each start, or a task run again would keep its new result to itself.
    m_reported = false;
    m_kept.clear();
    // A bare name is looked up on PATH on the pool at each start, and the jar beside the launcher once: the
    // process's start would look on this thread.
    const bool bare = !m_javaPath.contains('/');
    if (m_checkJarPath && !bare) {
        m_program = m_javaPath;
        startProbe(*m_checkJarPath);
        return;
    }
    runOnPoolFor(
        this,
        [path = m_javaPath, bare, jar = m_checkJarPath] {
            // Works on captured copies, so the pool's thread does not touch this object's members.
            return std::pair{bare ? FS::ResolveExecutable(path) : path, jar ? *jar : JavaUtils::getJavaCheckPath()};
        },
        [this, bare](const std::pair<QString, QString>& found) {
            m_program = found.first;
            // Stored before the check below, so even a run that has ended meanwhile spares the
            // next start the jar lookup.
            m_checkJarPath = found.second;
            // The task may have ended while the pool was looking; no process is started then.
            if (!isRunning())
                return;
            if (bare && m_program.isEmpty()) {
                // The validity stays at its default, ProbeFailed, which together with the text
                // tells the receiver why nothing ran.
                Result result = baseResult();
                result.standardError = tr("\"%1\" was not found on the PATH.").arg(m_javaPath);
                qCWarning(javaLogC) << result.standardError;
                report(result);
                emitSucceeded();
                return;
            }
            startProbe(found.second);
        });
}

void JavaChecker::startProbe(const QString& checkJarPath)
{
    if (checkJarPath.isEmpty()) {
        const QString message = tr("Java checker library could not be found. Please check your installation.");
        qCWarning(javaLogC) << message;
        Result result = baseResult();
        result.standardError = message;
        report(result);
        emitSucceeded();
        return;
    }
    const QStringList args = processArguments(FS::getPathNameInLocal8bit(checkJarPath));

    m_process = new QProcess(this);
    m_process->setProgram(m_program);
    m_process->setArguments(args);
    // Kept apart so that warnings on standard error do not mix with the properties on standard
    // output.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->setProcessEnvironment(CleanEnviroment());
    qCDebug(javaLogC) << "Running java checker:" << m_javaPath << args.join(' ');

    connect(m_process, &QProcess::finished, this, &JavaChecker::finished);
    connect(m_process, &QProcess::errorOccurred, this, &JavaChecker::error);
    m_output = new ProcessOutputLines(m_process, QStringConverter::System);
    m_kept.follow(m_output, this);
    // The timer lives as long as this object, so a second start would otherwise connect the slot
    // twice.
    connect(&m_timer, &QTimer::timeout, this, &JavaChecker::timeout, Qt::UniqueConnection);
    m_timer.start(m_timeLimitMs);
    m_process->start(QIODevice::ReadWrite);
}

void JavaChecker::timeout()
{
    if (m_process) {
        qCWarning(javaLogC) << "Java checker has been killed by timeout.";
        // Reports nothing itself: the kill ends the process as a crash, which error() passes over
        // and finished() takes up as a failed probe.
        m_process->kill();
    }
}

void JavaChecker::error(QProcess::ProcessError err)
{
    if (err != QProcess::FailedToStart)
        return;  // the process's end follows and reports
    const QString errorText = m_process->errorString();
    qCWarning(javaLogC) << "Java checker has failed to start:" << errorText;
    // Variable names only: values may hold tokens and passwords.
    qCWarning(javaLogC) << "Process environment:" << variableNames(m_process->processEnvironment());
    qCWarning(javaLogC) << "Native environment:" << variableNames(QProcessEnvironment::systemEnvironment());
    m_timer.stop();
    // The output is the process's child, so its pointer is dropped before the process is given
    // away.
    m_output = nullptr;
    ProcessRetirement::retire(std::exchange(m_process, nullptr));
    Result result = baseResult();
    result.standardError = errorText;
    report(result);
    emitSucceeded();
}

void JavaChecker::finished(int exitcode, QProcess::ExitStatus status)
{
    m_timer.stop();
    // The lines are split on another thread, so the process can end before its last ones arrive;
    // reading at once could miss a property.
    m_output->afterLastLines(this, [this, exitcode, status] { ended(exitcode, status); });
}

void JavaChecker::ended(int exitcode, QProcess::ExitStatus status)
{
    m_output->disconnect(this);
    m_output = nullptr;
    // The member is emptied in the same step, so neither timeout() nor the destructor finds the
    // old process again.
    ProcessRetirement::retire(std::exchange(m_process, nullptr));

    Result result = baseResult();
    result.standardOutput = m_kept.standardOutput.text();
    result.standardError = m_kept.standardError.text();
    qCDebug(javaLogC) << "STDOUT" << result.standardOutput;
    if (!result.standardError.isEmpty())
        qCWarning(javaLogC) << "STDERR" << result.standardError;
    qCDebug(javaLogC) << "Java checker finished with status" << status << "exit code" << exitcode;

    // Leaves the validity at ProbeFailed but keeps both outputs for the receiver. Other exit codes
    // go on: after a 2, for example, the properties printed still decide.
    if (exitcode == 1 || status == QProcess::CrashExit) {
        report(result);
        emitSucceeded();
        return;
    }

    readProbeOutput(result.standardOutput, result);
    if (result.validity == Result::Validity::Valid)
        qCDebug(javaLogC) << "Java checker succeeded.";
    report(result);
    emitSucceeded();
}

void JavaChecker::readProbeOutput(const QString& output, Result& result)
{
    const QMap<QString, QString> properties = parseProperties(output);
    // All three or nothing: when one is missing, the runtime facts of the result are left as they
    // were.
    if (!properties.contains("os.arch") || !properties.contains("java.version") ||
        !properties.contains("java.vendor")) {
        result.validity = Result::Validity::InvalidOutput;
        return;
    }
    result.realArchitecture = properties.value("os.arch");
    // "aarch64" gives true and "64", "i386" gives false and "32"; the name as printed stays in
    // realArchitecture.
    result.is64Bit = s_64BitArchitectures.contains(result.realArchitecture);
    result.architecture = result.is64Bit ? "64" : "32";
    result.javaVersion = JavaVersion(properties.value("java.version"));
    result.javaVendor = properties.value("java.vendor");
    result.validity = Result::Validity::Valid;
}

// Carries the path as it was given, not what a bare name was found as, and the caller's id, so
// that an answer can be matched to its request.
JavaChecker::Result JavaChecker::baseResult() const
{
    Result result;
    result.path = m_javaPath;
    result.id = m_id;
    return result;
}

void JavaChecker::report(const Result& result)
{
    if (m_reported)
        return;
    // Set before the signal, so a slot that leads back here cannot cause a second report.
    m_reported = true;
    emit checkFinished(result);
}
