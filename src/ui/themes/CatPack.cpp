/*
 * Builds file name patterns from the formats that Qt's image plugins report at run time.
 */
#include "CatPack.h"

#include <QImageReader>

QStringList catPackImageFilters()
{
    QStringList filters;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        filters.append("*." + QString::fromLatin1(format));
    return filters;
}
