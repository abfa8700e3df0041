#pragma once

#include <QMessageBox>

class QCheckBox;

namespace CustomMessageBox {
// A message box whose text can be selected and copied and whose links work; returned unshown, owned by
// the parent.
QMessageBox* selectable(QWidget* parent,
                        const QString& title,
                        const QString& text,
                        QMessageBox::Icon icon = QMessageBox::NoIcon,
                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                        QCheckBox* checkBox = nullptr);
}  // namespace CustomMessageBox
