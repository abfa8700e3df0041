#pragma once

#include <QJsonObject>
#include <QString>

// Reading the packwiz installer's record and the files it manages in the community instance's game folder.
namespace QuillmerePackFiles {
// The file's top-level JSON object; empty when it cannot be read or holds no object.
QJsonObject objectFile(const QString& path);
// Whether the regular file at the path has the digest the object describes ({"type": "sha256" or
// "sha512", "value": lower-case hex}); any other type, or a file that is no regular file, never matches.
bool digestMatches(const QString& path, const QJsonObject& digest);
// The absolute path of a managed file inside the game folder, or empty when the relative path is empty,
// absolute, climbs out, or leads out through a link.
QString managedPath(const QString& gameFolder, const QString& relative);
// The name the mods page gives a file the player disabled.
QString disabledForm(const QString& path);
}  // namespace QuillmerePackFiles
