#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Small files only this user may read, such as a key: written whole before they appear, and refused when
// anyone else could have read or planted them.
namespace Platform {
struct PrivateFileRead
{
    // Unreadable: it cannot be opened; Unusable: it is no private file of this user or has the wrong size.
    enum class State { Missing, Unreadable, Unusable, Read };
    State state = State::Missing;
    QByteArray data;
};

// Reads a regular file of this user, closed to group and others, holding exactly `size` bytes. Never follows
// a link and never blocks on a FIFO planted under the name.
PrivateFileRead readPrivateFile(const QString& path, qsizetype size);

enum class PublishResult { Created, AlreadyExists, Failed };
// Writes the data in full to a 0600 file beside the path and only then links it in, so nobody ever finds
// it half-written; an existing file is never replaced. Created once the data and the name are on disk;
// Failed when they could not be put there (the file may stand then, to be read as any other).
// Renames made in the folder before are on disk with it. `syncFolder` replaces the plain folder sync, so a test
// can see when it runs.
using FolderSync = std::function<bool(const QString& folder)>;
PublishResult publishPrivateFile(const QString& path, const QByteArray& data, const FolderSync& syncFolder = {});

// Closes a folder to group and others.
bool restrictFolderToUser(const QString& folder);
}  // namespace Platform
