#include "RuntimeLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "filesystem/FileIO.h"
#include "util/MainThreadCheck.h"

namespace Java {
namespace {
QString layoutText(const char* text)
{
    return QCoreApplication::translate("Java::RuntimeLayout", text);
}

RuntimeStepEnd stopped()
{
    return {true, {}};
}

// Every folder between the paths and the root, the root included: each holds a name made here.
QStringList foldersUpTo(const QString& root, const QStringList& paths)
{
    QStringList folders{root};
    for (const QString& path : paths)
        for (QString folder = QFileInfo(path).path(); folder.startsWith(root + '/'); folder = QFileInfo(folder).path())
            folders.append(folder);
    folders.removeDuplicates();
    return folders;
}
}  // namespace

RuntimeStepEnd layOutRuntime(const QByteArray& list,
                             const QString& root,
                             RuntimeManifest& manifest,
                             const std::stop_token& stop)
{
    MainThreadCheck::warnIfMain("making a Java runtime's folders");
    if (const QString refusal = parseRuntimeManifest(list, root, manifest); !refusal.isEmpty())
        return {false, refusal};
    for (const QString& folder : std::as_const(manifest.folders)) {
        if (stop.stop_requested())
            return stopped();
        if (!QDir().mkpath(folder))
            return {false, layoutText("Could not create the folder %1").arg(folder)};
    }
    return {};
}

RuntimeStepEnd finishRuntimeFiles(const RuntimeManifest& manifest, const QString& root, const std::stop_token& stop)
{
    MainThreadCheck::warnIfMain("setting up a Java runtime's files");
    QStringList executables;
    for (const RuntimeManifest::File& file : manifest.files) {
        if (!file.executable)
            continue;
        if (stop.stop_requested())
            return stopped();
        const QFile::Permissions mode =
            QFile::permissions(file.path) | QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
        if (!QFile::setPermissions(file.path, mode))
            return {false, layoutText("Could not make %1 runnable").arg(file.path)};
        executables.append(file.path);
    }
    // Links last, after the files and folders they may lead to.
    QStringList named = manifest.folders;
    for (const RuntimeManifest::Link& link : manifest.links) {
        if (stop.stop_requested())
            return stopped();
        if (!QDir().mkpath(QFileInfo(link.path).path()) || !QFile::link(link.target, link.path))
            return {false, layoutText("Could not create the link %1").arg(link.path)};
        named.append(link.path);
    }
    for (const RuntimeManifest::File& file : manifest.files)
        named.append(file.path);
    const QStringList folders = foldersUpTo(QDir::cleanPath(root), named);
    if (stop.stop_requested())
        return stopped();
    if (!FS::syncFoldersAndFiles(folders, executables))
        return {false, layoutText("Could not put the Java runtime's files on disk")};
    return {};
}
}  // namespace Java
