#include "LauncherLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QLoggingCategory>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

#include "app/LogLineFormat.h"
#include "base/BuildConfig.h"
#include "base/Installed.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/PathUtils.h"
#include "logs/LogModel.h"
#include "platform/ProcessFacts.h"

namespace {
constexpr int launcherLogGenerations = 5;

// Debug and information lines wait this long at most before they are written: start-up logs thousands of
// them, and two writes each (file and standard error) cost more than all the rest of logging. A warning or
// worse, and a start-up milestone, is written at once, together with everything before it.
constexpr std::chrono::milliseconds outputDelay(15);
constexpr qsizetype outputBufferLimit = 64 * 1024;
}  // namespace

// What the message handler writes to while an installation lives.
class LauncherLog::Output final
{
public:
    Output(QFile* logFile, LogModel* logModel) : file(logFile), model(logModel) {}
    Q_DISABLE_COPY_MOVE(Output)

    std::mutex mutex;
    QFile* const file;
    LogModel* const model;
    // Lines waiting for the model, in the order the handler saw them.
    QList<std::pair<MessageLevel, QString>> pending;
    bool drainPosted = false;
    std::atomic<bool> ansi = false;
    LogLineFormat format;

    // Output not yet written, and the thread that writes it when nothing else does first.
    QByteArray fileOutput;
    QByteArray errorOutput;
    bool writeScheduled = false;
    // A thread is writing the output, without the mutex.
    bool writing = false;
    std::condition_variable written;
    bool stopWriter = false;
    std::condition_variable writeWanted;
    std::thread writer;

    ~Output() { stopWriterThread(); }

    // With the mutex held through `lock`. Writes what is waiting, and what comes meanwhile, with the mutex let
    // go for each write: a thread that logs while another writes (the GUI thread beside a pool thread that lost
    // its CPU, or a full pipe) appends its lines and leaves them to that writer instead of waiting for it. The
    // file first: whoever sees a line on standard error finds it in the file.
    void writeOutput(std::unique_lock<std::mutex>& lock)
    {
        writeScheduled = false;
        if (writing)
            return;
        writing = true;
        while (!fileOutput.isEmpty() || !errorOutput.isEmpty()) {
            const QByteArray toFile = std::exchange(fileOutput, {});
            const QByteArray toError = std::exchange(errorOutput, {});
            lock.unlock();
            if (!toFile.isEmpty() && file && file->isOpen())
                file->write(toFile);
            if (!toError.isEmpty()) {
                std::fwrite(toError.constData(), 1, size_t(toError.size()), stderr);
                std::fflush(stderr);
            }
            lock.lock();
        }
        writing = false;
        written.notify_all();
    }

    // With the mutex held through `lock`: returns once everything logged so far is written, by whichever thread.
    void writeAll(std::unique_lock<std::mutex>& lock)
    {
        writeOutput(lock);
        written.wait(lock, [this] { return !writing && fileOutput.isEmpty() && errorOutput.isEmpty(); });
    }

    // With the mutex held.
    void scheduleWrite()
    {
        if (writeScheduled)
            return;
        writeScheduled = true;
        if (!writer.joinable())
            writer = std::thread([this] { runWriter(); });
        writeWanted.notify_one();
    }

    void runWriter()
    {
        std::unique_lock lock(mutex);
        while (!stopWriter) {
            writeWanted.wait(lock, [this] { return writeScheduled || stopWriter; });
            if (stopWriter)
                break;
            writeWanted.wait_for(lock, outputDelay, [this] { return stopWriter; });
            writeOutput(lock);
        }
    }

    // Without the mutex held; writes what is left.
    void stopWriterThread()
    {
        {
            std::unique_lock lock(mutex);
            writeAll(lock);
            stopWriter = true;
        }
        writeWanted.notify_all();
        if (writer.joinable())
            writer.join();
        std::unique_lock lock(mutex);
        stopWriter = false;
        writeAll(lock);
    }
};

namespace {
// Runs on the model's thread, outside the handler's lock, so a view that logs while it reacts to new rows
// cannot deadlock; lines logged meanwhile are picked up by the same loop.
void drainLauncherLogLines()
{
    static thread_local bool draining = false;
    if (draining)
        return;
    // Posted lines may arrive after the installation went.
    LauncherLog::Output* output = Installed<LauncherLog::Output>::get();
    if (!output)
        return;
    draining = true;
    auto& state = *output;
    for (;;) {
        QList<std::pair<MessageLevel, QString>> lines;
        LogModel* model = nullptr;
        {
            std::lock_guard lock(state.mutex);
            lines.swap(state.pending);
            state.drainPosted = false;
            model = state.model;
        }
        if (lines.isEmpty() || !model)
            break;
        for (auto& [level, line] : lines)
            model->append(level, std::move(line));
    }
    draining = false;
}

// A pattern from QT_MESSAGE_PATTERN takes precedence over the launcher's, so Qt formats those lines itself.
bool environmentSetsPattern()
{
    static const bool set = qEnvironmentVariableIsSet("QT_MESSAGE_PATTERN");
    return set;
}

void appDebugOutput(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LauncherLog::Output* output = Installed<LauncherLog::Output>::get();
    if (!output) {
        std::fputs(qPrintable(qFormatLogMessage(type, context, message) + '\n'), stderr);
        return;
    }
    auto& state = *output;
    bool drainHere = false;
    {
        std::unique_lock lock(state.mutex);
        const bool ansi = state.ansi;
        const bool ownFormat = !environmentSetsPattern();
        const QString line = ownFormat ? state.format.format(LogLineFormat::Style::Plain, type, context, message)
                                       : qFormatLogMessage(type, context, message);

        if (state.model) {
            state.pending.append({MessageLevel::fromQtMsgType(type), line});
            if (QThread::currentThread() == state.model->thread()) {
                drainHere = true;
            } else if (!state.drainPosted) {
                state.drainPosted = true;
                QMetaObject::invokeMethod(state.model, &drainLauncherLogLines, Qt::QueuedConnection);
            }
        }

        // One conversion serves both outputs: local 8-bit text is UTF-8 on this platform.
        const QByteArray bytes = (line + '\n').toUtf8();
        if (state.file && state.file->isOpen())
            state.fileOutput += bytes;
        if (ansi && ownFormat)
            state.errorOutput +=
                (state.format.format(LogLineFormat::Style::Ansi, type, context, message) + '\n').toUtf8();
        else
            state.errorOutput += bytes;

        // Start-up milestones ("<> ...") go out at once as well: they are what a reader, or a launcher that
        // waits on this one, watches for.
        const bool urgent = (type != QtDebugMsg && type != QtInfoMsg) || message.startsWith(QLatin1StringView("<> "));
        // A fatal line is out before the process ends.
        if (type == QtFatalMsg)
            state.writeAll(lock);
        else if (urgent || state.fileOutput.size() + state.errorOutput.size() > outputBufferLimit)
            state.writeOutput(lock);
        else
            state.scheduleWrite();
    }
    if (drainHere)
        drainLauncherLogLines();
}

QString launcherLogGeneration(const QString& folder, int generation)
{
    return FS::PathCombine(folder, LauncherLog::logBase().arg(generation));
}
}  // namespace

namespace LauncherLog {
QString defaultLogFormat()
{
    static const QString format =
        "%{time process} "
        "%{if-debug}Debug:%{endif}%{if-info}Info:%{endif}%{if-warning}Warning:%{endif}"
        "%{if-critical}Critical:%{endif}%{if-fatal}Fatal:%{endif} "
        "%{if-category}[%{category}] %{endif}%{message} (%{function}:%{line})";
    return format;
}

QString ansiLogFormat()
{
    static const QString format =
        "\033[2m%{time process}\033[0m "
        "%{if-debug}\033[1m\033[32mD:\033[0m%{endif}"
        "%{if-info}\033[1m\033[34mI:\033[0m%{endif}"
        "%{if-warning}\033[1m\033[33mW:\033[22m%{endif}"
        "%{if-critical}\033[1m\033[31mC:\033[22m%{endif}"
        "%{if-fatal}\033[1m\033[7m\033[31mF:\033[22m%{endif} "
        "%{if-category}\033[1m[%{category}]\033[22m %{endif}"
        "%{message} \033[0m\033[2m(%{function}:%{line})\033[0m";
    return format;
}

QString baseLogFile()
{
    return BuildConfig.applicationName + "-%0.log";
}

QString logBase()
{
    return FS::PathCombine("logs", baseLogFile());
}

void rotate(const QString& dataPath)
{
    if (FS::ensureFolderPathExists(FS::PathCombine(dataPath, "logs"))) {
        for (int generation = 0; generation < launcherLogGenerations; ++generation) {
            const QString old = FS::PathCombine(dataPath, baseLogFile().arg(generation));
            if (QFileInfo::exists(old))
                FS::move(old, launcherLogGeneration(dataPath, generation));
        }
    }
    for (int generation = launcherLogGenerations - 2; generation >= 0; --generation) {
        const QString source = launcherLogGeneration(dataPath, generation);
        if (QFileInfo::exists(source))
            FS::move(source, launcherLogGeneration(dataPath, generation + 1));
    }
}

std::unique_ptr<QFile> openCurrent(const QString& dataPath)
{
    auto file = std::make_unique<QFile>(launcherLogGeneration(dataPath, 0));
    FS::ensureFilePathExists(file->fileName());
    // Unbuffered: every line reaches the file as it is logged (a crash keeps it) without a copy through Qt's buffer.
    file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered);
    return file;
}

bool stderrIsColorTerminal()
{
    return Platform::stderrIsTerminal();
}

Installation::Installation(QFile* file, LogModel* model)
    : m_output(std::make_unique<Output>(file, model))
    , m_scope(std::make_unique<Installed<Output>::Scope>(m_output.get()))
{
    m_previousHandler = qInstallMessageHandler(appDebugOutput);
    qSetMessagePattern(defaultLogFormat());
}

Installation::~Installation()
{
    qInstallMessageHandler(m_previousHandler);
    m_output->stopWriterThread();
    m_scope.reset();
}

void Installation::setAnsiColorConsole(bool enabled)
{
    m_output->ansi = enabled;
}

void closeFile()
{
    Output* output = Installed<Output>::get();
    if (!output)
        return;
    std::unique_lock lock(output->mutex);
    output->writeAll(lock);
    if (output->file) {
        output->file->flush();
        output->file->close();
    }
}

void applyLoggingRules(const QString& dataPath, bool searchStandardLocations)
{
    const QString inData = FS::PathCombine(dataPath, "qtlogging.ini");
    qInfo() << "Testing" << inData << "...";
    if (QFileInfo::exists(inData)) {
        loadLoggingRules(inData);
        return;
    }
    if (searchStandardLocations) {
        const QString found =
            QStandardPaths::locate(QStandardPaths::AppDataLocation, FS::PathCombine("..", "qtlogging.ini"));
        if (!found.isEmpty()) {
            qInfo() << "Found" << found << "...";
            loadLoggingRules(found);
            return;
        }
    }
    const QString besideProgram = FS::PathCombine(QCoreApplication::applicationDirPath(), "qtlogging.ini");
    qInfo() << "Testing" << besideProgram << "...";
    if (QFileInfo::exists(besideProgram))
        loadLoggingRules(besideProgram);
}

void loadLoggingRules(const QString& path)
{
    qInfo() << "Loading logging rules from:" << path;
    QSettings file(path, QSettings::IniFormat);
    file.beginGroup("Rules");
    qInfo() << "Setting log rules:";
    QStringList rules;
    for (const QString& key : file.allKeys()) {
        const QString rule = QString("%1=%2").arg(key, file.value(key).toString());
        qInfo() << "    " << rule;
        rules << rule;
    }
    QLoggingCategory::setFilterRules(rules.join('\n'));
}
}  // namespace LauncherLog
