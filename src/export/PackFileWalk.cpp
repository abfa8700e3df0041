/*
 * Gathers a game folder's files by giving the recursive walk one predicate that joins the caller's
 * filter with the stop request.
 */
#include "PackFileWalk.h"

#include "archive/OvxZip.h"

namespace PackFileWalk {
Found collect(const QString& gameRoot,
              const std::function<bool(const QFileInfo&)>& exclude,
              const std::stop_token& stop)
{
    Found found;
    // Without a filter nothing is left out.
    const auto leaveOut = [&exclude, &stop](const QFileInfo& file) {
        // The stop is tested first, so the filter isn't called once it is asked.
        return stop.stop_requested() || (exclude && exclude(file));
    };
    found.searched =
        OvxZip::collectFileListRecursively(gameRoot, QString(), &found.files, leaveOut, &found.leavingLinks);
    return found;
}
}  // namespace PackFileWalk
