#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// Reading the packwiz installer's record and the files it manages in the community instance's game folder.
namespace QuillmerePackFiles {
// A record this large lists tens of thousands of files; anything larger is not the installer's.
inline constexpr qint64 maxRecordSize = 16 * 1024 * 1024;
// The top-level object of the installer's record (packwiz.json) in the game folder: empty when there is none, it
// cannot be read or it holds no object. No value, with the reason in `error`, when it is larger than
// maxRecordSize. Disk work: not on the GUI thread.
std::optional<QJsonObject> readRecord(const QString& gameFolder, QString* error, bool french);
// Whether the regular file at the path has the digest the object describes ({"type": "sha256" or
// "sha512", "value": lower-case hex}); any other type, or a file that is no regular file, never matches.
bool digestMatches(const QString& path, const QJsonObject& digest);
// The absolute path of a managed file inside the game folder, or empty when the relative path is empty,
// absolute, climbs out, or leads out through a link.
QString managedPath(const QString& gameFolder, const QString& relative);
// The name the mods page gives a file the player disabled.
QString disabledForm(const QString& path);
}  // namespace QuillmerePackFiles
