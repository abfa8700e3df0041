/*
 * Keeps a pointer to the box on the stack while exec() runs its event loop, so a nested show() can
 * add to it.
 */
#include "GatheredErrorBox.h"

#include <QMessageBox>
#include <QPointer>

namespace GatheredErrorBox {

void show(const QString& title, const QString& text)
{
    static QPointer<QMessageBox> s_open;
    if (s_open && s_open->isVisible()) {
        if (!s_open->text().split("\n\n").contains(text))
            s_open->setText(s_open->text() + "\n\n" + text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    // Turns null by itself when `box` is destroyed on return.
    s_open = &box;
    box.exec();
}

}  // namespace GatheredErrorBox
