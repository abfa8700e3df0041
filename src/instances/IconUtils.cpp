#include "IconUtils.h"

#include <QDirIterator>
#include <QFileInfo>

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
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if ((info.completeBaseName() == iconKey || info.fileName() == iconKey) && isIconSuffix(info.suffix()))
            return info.absoluteFilePath();
    }
    return {};
}
}  // namespace IconUtils
