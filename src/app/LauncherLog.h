#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>

#include "base/Installed.h"

class QFile;
class LogModel;

// The launcher's own log: rotated files in the "logs" folder of the data folder, and one message handler
// that hands every message to the launcher log model and to a writer thread that writes the current file and
// standard error (app/LogWriter), so the thread that logs never waits for a disk or a pipe.
namespace LauncherLog {
// Message pattern of the log file and the log model.
QString defaultLogFormat();
// Message pattern of standard error on a colour terminal.
QString ansiLogFormat();

// "QuillmereLauncher-%0.log": %0 is the generation, 0 the current file, 4 the oldest.
QString baseLogFile();
// The same template inside the "logs" folder.
QString logBase();

// Moves log files that older versions left in the data folder itself into "logs", then shifts the
// generations 0..3 up by one, so at most five files remain after the new current one is opened.
void rotate(const QString& dataPath);
// Opens generation 0 for appending; on failure the returned file is closed and holds the error text.
std::unique_ptr<QFile> openCurrent(const QString& dataPath);

// Whether standard error is a terminal that shows ANSI colours.
bool stderrIsColorTerminal();

class Output;

// The handler and the default pattern, installed for the installation's life through Installed<Output> and
// its thread rule: made and destroyed on the GUI thread while no other thread logs. The file and the model
// (which may be null) are not owned and must outlive it; the model must live on the thread that should own
// it (the GUI thread): lines logged elsewhere reach it through that thread's event loop. Its end restores
// the handler that was active before; afterwards nothing touches the file or the model.
class Installation final
{
public:
    Installation(QFile* file, LogModel* model);
    ~Installation();
    Q_DISABLE_COPY_MOVE(Installation)

    // Standard error gets ANSI colours.
    void setAnsiColorConsole(bool enabled);

private:
    std::unique_ptr<Output> m_output;
    std::unique_ptr<Installed<Output>::Scope> m_scope;
    QtMessageHandler m_previousHandler = nullptr;
};

// Writes out what is queued (waiting a bounded time for the writer, then writing the file's part itself) and
// closes the installed log's file; later messages still reach standard error and the model.
void closeFile();

// The "Rules" group of the first "qtlogging.ini" found: in the data folder, then (when the data folder is the
// default one) in the standard data locations, then in the program's folder.
struct LoggingRules
{
    // The files looked at, in turn, and the one found (empty when none was).
    QStringList looked;
    QString file;
    QStringList rules;
};
// Any thread: it waits for the disk.
LoggingRules readLoggingRules(const QString& dataPath, const QString& programFolder, bool searchStandardLocations);
// Applies them, telling the log where they came from.
void applyLoggingRules(const LoggingRules& rules);
}  // namespace LauncherLog
