#include "ui/widgets/OutsideTextBrowser.h"

#include <QByteArray>
#include <QImage>
#include <QTextDocument>

QVariant OutsideTextBrowser::refusedResource(int type)
{
    // An image the document cannot decode from what it is given is read from the disk under its name instead:
    // a picture of its own stands in.
    if (type == QTextDocument::ImageResource) {
        static const QImage placeholder = [] {
            QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            return image;
        }();
        return placeholder;
    }
    return QByteArray();
}

QVariant OutsideTextBrowser::loadResource(int type, const QUrl&)
{
    return refusedResource(type);
}
