#include "DesktopServices.h"

#include <spawn.h>
#include <sys/wait.h>
#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QThreadPool>
#include <cerrno>
#include <vector>

#include "ThreadHandOff.h"
#include "WorkPool.h"

extern char** environ;

namespace {
// Names the program that takes every open in place of the desktop's opener; the tests point it at a script.
constexpr char openerVariable[] = "QUILL_DESKTOP_OPENER";

// One asked open, as the pool job does it.
struct Open
{
    QUrl url;
    QString folderToMake;
    QString mustBeFile;
    // With no program of its own the open goes to `opener`, else to the desktop's opener when `lookForOpener`.
    QString program;
    QStringList args;
    QString opener;
    bool lookForOpener = false;
};

enum class Outcome { Started, LeftToQt, Failed };

// Looked up once: the PATH walk stats every folder in it. Off the main thread.
QString desktopOpener()
{
    static const QString opener = QStandardPaths::findExecutable("xdg-open");
    return opener;
}

// The program's absolute path when it can be started: as named when it holds a folder, else found on the PATH.
QString startable(const QString& program)
{
    if (!program.contains('/'))
        return QStandardPaths::findExecutable(program);
    const QFileInfo info(program);
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

// Starts `program` detached without forking this process: posix_spawn shares the memory until the exec, where a
// fork would copy every page table and hold the memory lock that the window's thread needs for each new page.
// setsid --fork hands the program to init at once, so the wait here is only for setsid itself.
bool startDetached(const QString& program, const QStringList& args)
{
    const QString found = startable(program);
    if (found.isEmpty())
        return false;
    static const QString setsid = QStandardPaths::findExecutable("setsid");
    if (setsid.isEmpty())
        return QProcess::startDetached(found, args);
    std::vector<QByteArray> words{QFile::encodeName(setsid), "--fork", "--", QFile::encodeName(found)};
    for (const QString& arg : args)
        words.push_back(arg.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv.front(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What the opener is given: a local path as it is, any other address fully encoded.
QString openerArgument(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
}

// Off the main thread: makes the folder, looks at the file and starts the opener.
Outcome start(const Open& open)
{
    if (!open.folderToMake.isEmpty())
        QDir().mkpath(open.folderToMake);
    if (!open.mustBeFile.isEmpty() && !QFileInfo(open.mustBeFile).isFile()) {
        qWarning() << "file" << open.mustBeFile << "can't be opened, it isn't there";
        return Outcome::Failed;
    }
    if (!open.program.isEmpty())
        return startDetached(open.program, open.args) ? Outcome::Started : Outcome::Failed;
    const QString opener = !open.opener.isEmpty() ? open.opener : open.lookForOpener ? desktopOpener() : QString();
    if (opener.isEmpty())
        return Outcome::LeftToQt;
    return startDetached(opener, {openerArgument(open.url)}) ? Outcome::Started : Outcome::Failed;
}

// Without a desktop session (no GUI application, or the offscreen and minimal platforms) Qt's desktop services
// start nothing: only a handler this process registered with QDesktopServices::setUrlHandler takes an address
// there, at no cost.
bool hasDesktopSession()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal";
}

bool ask(Open open, QObject* receiver, DesktopServices::Failed failed)
{
    // An address without a scheme has no handler, and would reach the opener as an option when it starts with '-'.
    if (!open.url.isValid() || open.url.isRelative())
        return false;
    open.opener = qEnvironmentVariable(openerVariable);
    open.lookForOpener = hasDesktopSession();
    if (open.folderToMake.isEmpty() && open.mustBeFile.isEmpty() && open.program.isEmpty() && open.opener.isEmpty() &&
        !open.lookForOpener)
        return QDesktopServices::openUrl(open.url);

    QPointer<QObject> guard(receiver);
    const bool guarded = receiver != nullptr;
    // Every start goes through the pool's queue inside Qt: one token orders each caller's writes, the job's own
    // making among them, before the job.
    static const char startsHandedOver = 0;
    std::function<void()> job = [open = std::move(open), guard = std::move(guard), guarded,
                                 failed = std::move(failed)]() mutable {
        ThreadHandOff::receive(&startsHandedOver);
        const Outcome outcome = start(open);
        // What the caller handed in goes back to its thread whatever came of the start: its captures are
        // neither copied nor let go here. The application outlives the pool's jobs.
        QMetaObject::invokeMethod(QCoreApplication::instance(),
                                  ThreadHandOff::queued([url = open.url, guard = std::move(guard), guarded,
                                                         failed = std::move(failed), outcome]() mutable {
                                      // Taken out at once: Qt may free the call object on the pool thread.
                                      const QPointer<QObject> receiver = std::move(guard);
                                      const DesktopServices::Failed tell = std::move(failed);
                                      if (outcome == Outcome::Started)
                                          return;
                                      // Qt's own services are the only way left without an opener: a desktop
                                      // portal, its browser look-up, or a handler of this process.
                                      if (outcome == Outcome::LeftToQt && QDesktopServices::openUrl(url))
                                          return;
                                      qWarning() << "Nothing could open" << url.toString();
                                      if (tell && (!guarded || receiver))
                                          tell();
                                  }),
                                  Qt::QueuedConnection);
    };
    ThreadHandOff::send(&startsHandedOver);
    Platform::programStartPool()->start(std::move(job));
    return true;
}
}  // namespace

namespace DesktopServices {
bool openPath(const QFileInfo& path, bool ensureFolderPathExists, QObject* receiver, Failed failed)
{
    qDebug() << "Opening path" << path;
    Open open;
    open.url = QUrl::fromLocalFile(path.absoluteFilePath());
    if (ensureFolderPathExists)
        open.folderToMake = path.absoluteFilePath();
    qDebug() << "Opening URL" << open.url.toString();
    return ask(std::move(open), receiver, std::move(failed));
}

bool openPath(const QString& path, bool ensureFolderPathExists, QObject* receiver, Failed failed)
{
    return openPath(QFileInfo(path), ensureFolderPathExists, receiver, std::move(failed));
}

bool openUrl(const QUrl& url, QObject* receiver, Failed failed)
{
    qDebug() << "Opening URL" << url.toString();
    Open open;
    open.url = url;
    return ask(std::move(open), receiver, std::move(failed));
}

bool openFile(const QString& file, const QString& program, QObject* receiver, Failed failed)
{
    qDebug() << "Opening file" << file << "with" << (program.isEmpty() ? QString("the desktop's handler") : program);
    Open open;
    open.url = QUrl::fromLocalFile(file);
    open.mustBeFile = file;
    open.program = program;
    if (!program.isEmpty())
        open.args = QStringList{file};
    return ask(std::move(open), receiver, std::move(failed));
}

bool run(const QString& program, const QStringList& args, const QString& workingDirectory, qint64* pid)
{
    qDebug() << "Running" << program << "with args" << args.join(' ');
    return QProcess::startDetached(program, args, workingDirectory, pid);
}

bool isFlatpak()
{
    return false;
}

bool isSnap()
{
    return false;
}
}  // namespace DesktopServices
