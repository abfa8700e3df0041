#include "LauncherLog.h"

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
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "app/LogLineFormat.h"
#include "app/LogWriter.h"
#include "base/BuildConfig.h"
#include "base/Installed.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/PathUtils.h"
#include "logs/LogModel.h"
#include "platform/ProcessFacts.h"

namespace {
constexpr int launcherLogGenerations = 5;
// How long the end of the log, and a fatal line, wait for the writer before they write themselves.
constexpr std::chrono::milliseconds endBound(3000);
constexpr std::chrono::milliseconds crashBound(1000);
}  // namespace

// What the message handler writes to while an installation lives.
class LauncherLog::Output final
{
public:
    Output(QFile* logFile, LogModel* logModel) : model(logModel), writer(logFile) {}
    Q_DISABLE_COPY_MOVE(Output)

    // Serialises whole messages: the formatting, the hand-over to the model and the queueing for the writer.
    std::mutex mutex;
    LogModel* const model;
    // Lines waiting for the model, in the order the handler saw them.
    QList<std::pair<MessageLevel, QString>> pending;
    bool drainPosted = false;
    std::atomic<bool> ansi = false;
    LogLineFormat format;
    LogWriter writer;

    // With the mutex held. Queues one message for the file and standard error, after the note of the lines
    // dropped before it once there is room again.
    void queue(QtMsgType type,
               const QMessageLogContext& context,
               const QString& message,
               const QString& line,
               bool ownFormat)
    {
        const QByteArray toFile = (line + '\n').toUtf8();
        // One conversion serves both outputs: local 8-bit text is UTF-8 on this platform.
        const QByteArray toError =
            ansi && ownFormat ? (format.format(LogLineFormat::Style::Ansi, type, context, message) + '\n').toUtf8()
                              : toFile;
        noteDropped(2 * (toFile.size() + toError.size()) + 1024, ownFormat);
        // Start-up milestones ("<> ...") go out at once as well: they are what a reader, or a launcher that
        // waits on this one, watches for.
        const bool urgent = (type != QtDebugMsg && type != QtInfoMsg) || message.startsWith(QLatin1StringView("<> "));
        writer.append(toFile, toError,
                      type == QtFatalMsg ? LogWriter::When::Always
                      : urgent           ? LogWriter::When::Now
                                         : LogWriter::When::Soon);
    }

    // With the mutex held. `room` is what must fit beside the note; 0 notes any count.
    void noteDropped(qsizetype room, bool ownFormat)
    {
        const qsizetype dropped = writer.takeDropped(room);
        if (dropped == 0)
            return;
        const QString note =
            QString(
                "%1 lines were not written to this log or to standard error: they came faster than they could be "
                "written")
                .arg(dropped);
        const QMessageLogContext context(__FILE__, __LINE__, Q_FUNC_INFO, nullptr);
        const QString line = ownFormat ? format.format(LogLineFormat::Style::Plain, QtWarningMsg, context, note)
                                       : qFormatLogMessage(QtWarningMsg, context, note);
        const QByteArray toFile = (line + '\n').toUtf8();
        writer.append(toFile,
                      ansi && ownFormat
                          ? (format.format(LogLineFormat::Style::Ansi, QtWarningMsg, context, note) + '\n').toUtf8()
                          : toFile,
                      LogWriter::When::Always);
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

        state.queue(type, context, message, line, ownFormat);
        // A fatal line is out before the process ends, even when the writer is stuck.
        if (type == QtFatalMsg)
            state.writer.writeOutForCrash(crashBound);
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
    {
        std::lock_guard lock(m_output->mutex);
        m_output->noteDropped(0, !environmentSetsPattern());
    }
    // A writer stuck past the bound keeps its output for the rest of the process (which ends soon after): the
    // file is done with. Never freed, since the writer may still use it at exit, but kept where the process can
    // reach it.
    if (!m_output->writer.stop(endBound)) {
        static std::mutex keptMutex;
        static auto* const kept = new std::vector<Output*>;
        const std::lock_guard keptLock(keptMutex);
        kept->push_back(m_output.release());
    }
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
    {
        std::lock_guard lock(output->mutex);
        output->noteDropped(0, !environmentSetsPattern());
    }
    output->writer.closeFile(endBound);
}

LoggingRules readLoggingRules(const QString& dataPath, const QString& programFolder, bool searchStandardLocations)
{
    LoggingRules found;
    const auto tried = [&found](const QString& path) {
        found.looked << path;
        if (!QFileInfo::exists(path))
            return false;
        found.file = path;
        QSettings file(path, QSettings::IniFormat);
        file.beginGroup("Rules");
        for (const QString& key : file.allKeys())
            found.rules << QString("%1=%2").arg(key, file.value(key).toString());
        return true;
    };
    if (tried(FS::PathCombine(dataPath, "qtlogging.ini")))
        return found;
    if (searchStandardLocations) {
        const QString located =
            QStandardPaths::locate(QStandardPaths::AppDataLocation, FS::PathCombine("..", "qtlogging.ini"));
        if (!located.isEmpty() && tried(located))
            return found;
    }
    tried(FS::PathCombine(programFolder, "qtlogging.ini"));
    return found;
}

void applyLoggingRules(const LoggingRules& rules)
{
    for (const QString& path : rules.looked)
        qInfo() << "Testing" << path << "...";
    if (rules.file.isEmpty())
        return;
    qInfo() << "Loading logging rules from:" << rules.file;
    qInfo() << "Setting log rules:";
    for (const QString& rule : rules.rules)
        qInfo() << "    " << rule;
    QLoggingCategory::setFilterRules(rules.rules.join('\n'));
}
}  // namespace LauncherLog
