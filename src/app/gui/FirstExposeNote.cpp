#include "FirstExposeNote.h"

#include <QDebug>
#include <QEvent>
#include <QWindow>

void FirstExposeNote::watch(QWindow* window, const QString& line)
{
    if (!window)
        return;
    auto* note = new FirstExposeNote(window, line);
    // A platform that exposes a window as it is shown has done so already.
    if (window->isExposed())
        note->note();
}

FirstExposeNote::FirstExposeNote(QWindow* window, const QString& line) : QObject(window), m_line(line)
{
    window->installEventFilter(this);
}

bool FirstExposeNote::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
        note();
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
