#include "RuntimeStaging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <utility>

#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "util/MainThreadCheck.h"

namespace Java {
namespace {
QString stagingText(const char* text)
{
    return QCoreApplication::translate("Java::RuntimeStaging", text);
}

struct MadeFolder
{
    QString path;
    QString error;
};

MadeFolder makeStagingFolder(const QString& finalPath)
{
    MainThreadCheck::warnIfMain("making a Java runtime's staging folder");
    const QFileInfo target(finalPath);
    if (!QDir().mkpath(target.absolutePath()))
        return {{}, stagingText("Could not create the Java folder %1").arg(target.absolutePath())};
    QTemporaryDir staging(target.absolutePath() + "/." + target.fileName() + ".download-XXXXXX");
    if (!staging.isValid()) {
        qWarning() << "Could not create a folder for the Java download in" << target.absolutePath() << "-"
                   << staging.errorString();
        return {{}, stagingText("Could not create a folder for the Java download in %1").arg(target.absolutePath())};
    }
    staging.setAutoRemove(false);
    return {staging.path(), {}};
}

// The staging folder's own mode and names reach the disk before the move, and the move before the end.
RuntimeStepEnd moveIntoPlace(const QString& staging, const QString& finalPath, const std::stop_token& stop)
{
    MainThreadCheck::warnIfMain("installing a Java runtime");
    if (staging.isEmpty())
        return {false, stagingText("The Java download has no folder to install")};
    QFile::setPermissions(
        staging, QFile::permissions(staging) | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    if (!FS::syncFolder(staging))
        return {false, stagingText("Could not put the downloaded Java on disk")};
    if (stop.stop_requested())
        return {true, {}};
    const QFileInfo target(finalPath);
    QString previous;
    if (target.exists() || target.isSymLink()) {
        previous = staging + ".previous";
        if (!QDir().rename(finalPath, previous))
            return {false, stagingText("Could not move the installed Java %1 aside").arg(finalPath)};
    }
    if (!QDir().rename(staging, finalPath)) {
        if (!previous.isEmpty())
            QDir().rename(previous, finalPath);
        return {false, stagingText("Could not move the downloaded Java into %1").arg(finalPath)};
    }
    if (!FS::syncFolder(target.absolutePath()))
        qWarning() << "Could not put the move of the Java runtime" << finalPath << "on disk";
    if (!previous.isEmpty() && !FS::deletePath(previous))
        qWarning() << "Could not remove the replaced Java runtime" << previous;
    return {};
}
}  // namespace

bool isSafeRuntimeName(const QString& name)
{
    static const QRegularExpression allowed("^[A-Za-z0-9._+-]+$");
    return name != "." && name != ".." && allowed.match(name).hasMatch();
}

SerialPoolQueue& runtimeChanges()
{
    static SerialPoolQueue changes("managed Java runtimes");
    return changes;
}

RuntimeStaging::RuntimeStaging(QString finalPath) : m_finalPath(QDir::cleanPath(std::move(finalPath))) {}

RuntimeStaging::~RuntimeStaging()
{
    // Steps still queued would lay out or install what no one waits for.
    stop();
    discard();
}

void RuntimeStaging::prepare(QObject* receiver, StepDone done)
{
    auto made = std::make_shared<QString>();
    run(
        receiver,
        [finalPath = m_finalPath, disk = m_disk, made](const std::stop_token&) {
            const MadeFolder folder = makeStagingFolder(finalPath);
            disk->path = folder.path;
            *made = folder.path;
            return RuntimeStepEnd{false, folder.error};
        },
        [this, made, done = std::move(done)](const RuntimeStepEnd& end) {
            m_path = *made;
            done(end);
        });
}

void RuntimeStaging::run(QObject* receiver, Step step, StepDone done)
{
    auto end = std::make_shared<RuntimeStepEnd>();
    runtimeChanges().run(
        receiver,
        [end, step = std::move(step), stop = m_stop.get_token()] {
            *end = stop.stop_requested() ? RuntimeStepEnd{true, {}} : step(stop);
            return !end->stopped && end->error.isEmpty();
        },
        [end, done = std::move(done)](bool) { done(*end); });
}

void RuntimeStaging::commit(QObject* receiver, StepDone done)
{
    run(
        receiver,
        [disk = m_disk, finalPath = m_finalPath](const std::stop_token& stop) {
            const RuntimeStepEnd end = moveIntoPlace(disk->path, finalPath, stop);
            if (!end.stopped && end.error.isEmpty())
                disk->path.clear();
            return end;
        },
        [this, done = std::move(done)](const RuntimeStepEnd& end) {
            if (!end.stopped && end.error.isEmpty())
                m_path.clear();
            done(end);
        });
}

void RuntimeStaging::stop()
{
    m_stop.request_stop();
}

void RuntimeStaging::discard()
{
    m_path.clear();
    // A runtime is thousands of files.
    runtimeChanges().run(nullptr, [disk = m_disk] {
        const QString path = std::exchange(disk->path, {});
        return path.isEmpty() || FS::deletePath(path);
    });
}

void RuntimeStaging::whenDone(QObject* receiver, std::function<void()> then)
{
    runtimeChanges().run(
        receiver, [] { return true; }, [then = std::move(then)](bool) { then(); });
}
}  // namespace Java
