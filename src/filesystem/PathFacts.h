#pragma once

#include <QString>

namespace FS {
// What a path typed or chosen by the player names, links followed as its user will follow them.
struct PathFacts
{
    bool exists = false;
    bool isFile = false;
    bool isDir = false;
    bool isExecutable = false;

    bool isExecutableFile() const { return isFile && isExecutable; }
};

// A stat: a path on a slow or hung mount would hold the window, so never on the GUI thread.
PathFacts lookAtPath(const QString& path);
}  // namespace FS
