/*
 * Supplies the translated title and leaves the gathering of several reasons to GatheringBox.
 */
#include "NotAddedBox.h"

#include <QCoreApplication>

#include "ui/framework/GatheringBox.h"

namespace NotAddedBox {

void show(QWidget* parent, const QString& reason)
{
    GatheringBox::show(parent, QCoreApplication::translate("NotAddedBox", "Not added"), reason);
}

}  // namespace NotAddedBox
