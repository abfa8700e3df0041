#include "PackFileWalk.h"

#include "archive/OvxZip.h"

namespace PackFileWalk {
Found collect(const QString& gameRoot, const std::function<bool(const QFileInfo&)>& exclude)
{
    Found found;
    found.searched =
        OvxZip::collectFileListRecursively(gameRoot, QString(), &found.files, exclude, &found.leavingLinks);
    return found;
}
}  // namespace PackFileWalk
