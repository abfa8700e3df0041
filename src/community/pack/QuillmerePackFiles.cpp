/*
 * Reads the installer's record and ties its entries to files on disk. Callers take a location from
 * the record, turn it into a confined path, and only then hash the file against the recorded
 * digest. Failures come back as empty or false values, except an oversized record, which carries a
 * message.
 */
#include "QuillmerePackFiles.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include "archive/Hashing.h"
#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "util/MainThreadCheck.h"
#include "util/StringUtils.h"

namespace QuillmerePackFiles {
std::optional<QJsonObject> readRecord(const QString& gameFolder, QString* error, bool french)
{
    MainThreadCheck::warnIfMain("reading the pack installer's record");
    const QString path = QDir(gameFolder).filePath("packwiz.json");
    const QFileInfo info(path);
    // Only a regular file: a FIFO planted under the name would never end.
    if (!info.exists() || !info.isFile())
        return QJsonObject();
    const QString limit = StringUtils::humanReadableFileSize(double(maxRecordSize));
    // The size is checked first so that a huge file gets its own message; the bounded read below
    // still holds if the file grows in between.
    if (info.size() > maxRecordSize) {
        *error = french
                     ? QString::fromUtf8("Le fichier packwiz.json dépasse %1 : ce n'est pas celui de l'installateur.")
                           .arg(limit)
                     : QString("packwiz.json is larger than %1: it is not the installer's.").arg(limit);
        return std::nullopt;
    }
    try {
        // Malformed JSON does not throw: it gives a null document, whose object is empty.
        return QJsonDocument::fromJson(FS::readAtMost(path, maxRecordSize)).object();
    } catch (const FS::FileSystemException& e) {
        // As a record that holds no object: the checks refuse it, and the installer writes it anew.
        qWarning() << "Could not read the pack installer's record:" << e.cause();
        return QJsonObject();
    }
}

bool digestMatches(const QString& path, const QJsonObject& digest)
{
    const QString type = digest.value("type").toString();
    Hashing::Algorithm algorithm;
    if (type == "sha256")
        algorithm = Hashing::Sha256;
    else if (type == "sha512")
        algorithm = Hashing::Sha512;
    else
        return false;
    if (!QFileInfo(path).isFile())
        return false;
    const QString actual = Hashing::hash(path, algorithm);
    // A recorded value that is missing reads as empty too, so without the first test a failed hash
    // would count as a match.
    return !actual.isEmpty() && actual.toLatin1() == digest.value("value").toString().toLatin1();
}

QString managedPath(const QString& gameFolder, const QString& relative)
{
    const FS::ConfinedPath confined(gameFolder, relative, FS::ConfinedPath::ResolveLinks);
    return confined.isValid() ? confined.path() : QString();
}

QString disabledForm(const QString& path)
{
    // Works on relative locations as well: mods/a.jar becomes mods/a.jar.disabled, which callers
    // then confine on its own.
    return path + ".disabled";
}
}  // namespace QuillmerePackFiles
