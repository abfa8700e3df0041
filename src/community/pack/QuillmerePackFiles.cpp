#include "QuillmerePackFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include "archive/Hashing.h"
#include "filesystem/ConfinedPath.h"

namespace QuillmerePackFiles {
QJsonObject objectFile(const QString& path)
{
    // Only a regular file: a FIFO planted under the name would never end.
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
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
    return !actual.isEmpty() && actual.toLatin1() == digest.value("value").toString().toLatin1();
}

QString managedPath(const QString& gameFolder, const QString& relative)
{
    const FS::ConfinedPath confined(gameFolder, relative, FS::ConfinedPath::ResolveLinks);
    return confined.isValid() ? confined.path() : QString();
}

QString disabledForm(const QString& path)
{
    return path + ".disabled";
}
}  // namespace QuillmerePackFiles
