/*
 * One suffix list decides what counts as an icon, both for the file-dialog filter and for the
 * folder search.
 */
#include "IconUtils.h"

#include <QDirIterator>
#include <QFileInfo>

#include "util/MainThreadCheck.h"

namespace IconUtils {
const QStringList validIconExtensions{"svg", "png", "ico", "gif", "jpg", "jpeg", "webp"};

bool isIconSuffix(const QString& suffix)
{
    return validIconExtensions.contains(suffix);
}

QString getIconFilter()
{
    return "(*." + validIconExtensions.join(" *.") + ")";
}

QString findBestIconIn(const QString& folder, const QString& iconKey)
{
    MainThreadCheck::warnIfMain("a search of a folder for an icon");
    // Entries come unsorted: with grass.png and grass.svg both present, either may be the one
    // returned for "grass".
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Only the last suffix is cut, so "my.pack.png" matches the keys "my.pack" and
        // "my.pack.png", but not "my".
        if ((info.completeBaseName() == iconKey || info.fileName() == iconKey) && isIconSuffix(info.suffix()))
            return info.absoluteFilePath();
    }
    return {};
}
}  // namespace IconUtils
