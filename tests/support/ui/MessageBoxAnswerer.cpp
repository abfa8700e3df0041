/*
 * Looks for an open message box every 10 ms: a modal box runs an event loop of its own, where this
 * timer still fires while the opening code waits.
 */
#include "MessageBoxAnswerer.h"

#include <QAbstractButton>
#include <QApplication>

MessageBoxAnswerer::MessageBoxAnswerer(QList<QMessageBox::StandardButton> answers, QObject* parent)
    : QObject(parent), m_answers(std::move(answers))
{
    m_poll.setInterval(10);
    connect(&m_poll, &QTimer::timeout, this, &MessageBoxAnswerer::answerOpenBox);
    m_poll.start();
}

void MessageBoxAnswerer::answerOpenBox()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box->property("answered").toBool())
        return;
    // Marked before the click, so a box still visible at a later tick takes no second answer.
    box->setProperty("answered", true);
    m_titles.append(box->windowTitle());
    m_texts.append(box->text());
    if (m_answers.isEmpty()) {
        box->reject();
        return;
    }
    QAbstractButton* button = box->button(m_answers.takeFirst());
    if (button)
        button->click();
    else
        box->reject();
}
