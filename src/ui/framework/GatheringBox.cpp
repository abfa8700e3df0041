#include "GatheringBox.h"

#include <QHash>
#include <QPointer>

#include "ui/framework/CustomMessageBox.h"

namespace GatheringBox {

void show(QWidget* parent, const QString& title, const QString& reason, QMessageBox::Icon icon)
{
    // Boxes live on the GUI thread only, so the table needs no lock.
    static QHash<QString, QPointer<QMessageBox>> s_open;
    QPointer<QMessageBox>& open = s_open[title];
    if (open && open->isVisible()) {
        if (!open->text().split("\n\n").contains(reason))
            open->setText(open->text() + "\n\n" + reason);
        return;
    }
    open = CustomMessageBox::selectable(parent, title, reason, icon, QMessageBox::Ok);
    open->setAttribute(Qt::WA_DeleteOnClose);
    open->open();
}

}  // namespace GatheringBox
