#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QStringList>

// The texts of the message boxes showing now, which are then accepted; for a test that counts the boxes a run
// brought up.
inline QStringList acceptShownMessageBoxes()
{
    QList<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            boxes.append(box);
    }
    QStringList texts;
    for (QMessageBox* box : boxes)
        texts.append(box->text());
    for (QMessageBox* box : boxes)
        box->accept();
    return texts;
}
