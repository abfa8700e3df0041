#include "ui/widgets/OutsideTextBrowser.h"

#include <QByteArray>

QVariant OutsideTextBrowser::refusedResource()
{
    return QByteArray();
}

QVariant OutsideTextBrowser::loadResource(int, const QUrl&)
{
    return refusedResource();
}
