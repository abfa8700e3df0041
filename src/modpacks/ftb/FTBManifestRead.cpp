/*
 * Turns FTB's manifest reply into a ManifestRead, working out where each client file goes and
 * stopping at the first file that cannot be installed. Failures are returned as text for the
 * player and not thrown. The install task runs readManifest() on the pool and calls fileProblem()
 * again when it plans the downloads, after more addresses have been filled in.
 */
#include "FTBManifestRead.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrl>

#include "filesystem/ConfinedPath.h"
#include "modpacks/ModpackLogging.h"
#include "net/WebAddress.h"
#include "util/Json.h"

namespace FTB {

namespace {
QString ftbReadText(const char* text)
{
    return QCoreApplication::translate("FTB::PackInstallTask", text);
}

bool ftbIsSha1(const QString& digest)
{
    // Forty hexadecimal digits write out the 20 bytes of a SHA-1; either letter case is accepted.
    // The expression is built once and shared by later calls.
    static const QRegularExpression sha1("^[0-9a-fA-F]{40}$");
    return sha1.match(digest).hasMatch();
}

// Files whose folder and name stay inside `gameFolder` once joined; empty when they would not.
QString ftbDestination(const QString& gameFolder, const QString& folder, const QString& name)
{
    if (!FS::ConfinedPath::isOneName(name))
        return {};
    // Folder "config" and name "a.txt" are confined together as "config/a.txt"; without a folder
    // the name is used alone.
    const FS::ConfinedPath path(gameFolder, folder.isEmpty() ? name : folder + '/' + name);
    return path.isValid() ? path.path() : QString();
}
}  // namespace

ManifestRead readManifest(const QByteArray& body, const QString& gameFolder)
{
    ManifestRead read;
    QJsonDocument document;
    try {
        document = Json::requireDocument(body, "Document");
    } catch (const Json::JsonException& e) {
        qCWarning(modpackLogC) << "Error while parsing JSON response from FTB:" << e.cause();
        qCWarning(modpackLogC) << body;
        read.failure = ftbReadText("Could not understand pack manifest:\nFTB answered with something unreadable.");
        return read;
    }
    try {
        QJsonObject root = Json::requireObject(document, "Document");
        loadVersion(read.version, root);
    } catch (const Json::JsonException& e) {
        read.failure = ftbReadText("Could not understand pack manifest:\n") + e.cause();
        return read;
    }
    for (const VersionFile& file : std::as_const(read.version.files)) {
        // One entry is added per file, even for a server-only one, so that position i here belongs
        // to file i of the version. The download planning looks destinations up by that position.
        read.destinations.append(file.serveronly ? QString() : ftbDestination(gameFolder, file.path, file.name));
        if (file.serveronly)
            continue;
        if (const QString problem = fileProblem(file, read.destinations.last()); !problem.isEmpty()) {
            read.failure = problem;
            return read;
        }
    }
    return read;
}

QString fileProblem(const VersionFile& file, const QString& destination)
{
    if (destination.isEmpty()) {
        // Folders "mods" and "mods/" with the name "a.jar" are both shown as "mods/a.jar".
        return ftbReadText(
                   "One of the files has a path that leads to an arbitrary location (%1). This is a security "
                   "risk and isn't allowed.")
            .arg(file.path.isEmpty() || file.path.endsWith('/') ? file.path + file.name : file.path + '/' + file.name);
    }
    // An empty address is no problem yet: such a file is looked up later by its CurseForge id.
    if (!file.url.isEmpty() && !Net::isWebAddress(QUrl(file.url)))
        return ftbReadText("The file '%1' has an address that is not a web address: %2").arg(file.name, file.url);
    // A missing digest passes and only causes a warning at download time; a malformed one stops
    // the install.
    if (!file.sha1.isEmpty() && !ftbIsSha1(file.sha1))
        return ftbReadText("The file '%1' has a SHA-1 digest that is not one: %2").arg(file.name, file.sha1);
    return {};
}

}  // namespace FTB
