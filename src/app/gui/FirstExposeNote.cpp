#include "FirstExposeNote.h"

#include <QDebug>
#include <QEvent>
#include <QWindow>

void FirstExposeNote::watch(QWindow* window, const QString& line)
{
    if (!window)
        return;
    auto* note = new FirstExposeNote(window, line);
    // A platform that exposes a window as it is shown has painted it already.
    if (window->isExposed())
        note->note();
}

FirstExposeNote::FirstExposeNote(QWindow* window, const QString& line) : QObject(window), m_line(line)
{
    window->installEventFilter(this);
}

// The filter sees the expose before the window paints for it: the line waits for the turn after.
bool FirstExposeNote::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
        QMetaObject::invokeMethod(this, &FirstExposeNote::note, Qt::QueuedConnection);
    return false;
}

void FirstExposeNote::note()
{
    if (m_noted)
        return;
    m_noted = true;
    qDebug().noquote() << m_line;
    parent()->removeEventFilter(this);
    deleteLater();
}
