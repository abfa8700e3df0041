/*
 * Catches key events before QTextEdit handles them: pressing Return or Enter emits editingDone,
 * while Tab is swallowed on press and release, so it inserts nothing.
 */
#include "NoReturnTextEdit.h"

#include <QKeyEvent>

bool NoReturnTextEdit::event(QEvent* event)
{
    const bool press = event->type() == QEvent::KeyPress;
    if (press || event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (press && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            emit editingDone();
            return true;
        }
        if (key == Qt::Key_Tab)
            return true;
    }
    return QTextEdit::event(event);
}
