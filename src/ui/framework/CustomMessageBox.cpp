/*
 * Builds a message box and leaves showing it to the caller.
 */
#include "CustomMessageBox.h"

#include <QCheckBox>

namespace CustomMessageBox {
QMessageBox* selectable(QWidget* parent,
                        const QString& title,
                        const QString& text,
                        QMessageBox::Icon icon,
                        QMessageBox::StandardButtons buttons,
                        QMessageBox::StandardButton defaultButton,
                        QCheckBox* checkBox)
{
    auto* box = new QMessageBox(parent);
    box->setWindowTitle(title);
    box->setText(text);
    box->setStandardButtons(buttons);
    // Needs the standard buttons in place, as it looks the button up among them; NoButton leaves
    // the choice to Qt.
    box->setDefaultButton(defaultButton);
    box->setIcon(icon);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                 Qt::LinksAccessibleByKeyboard);
    // The box takes ownership of the checkbox.
    if (checkBox)
        box->setCheckBox(checkBox);
    return box;
}
}  // namespace CustomMessageBox
