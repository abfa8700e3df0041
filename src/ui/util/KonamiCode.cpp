/*
 * Compares key presses with a fixed list of ten keys and emits a signal when the last one fits.
 */
#include "KonamiCode.h"

#include <QKeyEvent>
#include <array>

namespace {
constexpr std::array<int, 10> konamiSequence = {Qt::Key_Up,    Qt::Key_Up,   Qt::Key_Down,  Qt::Key_Down, Qt::Key_Left,
                                                Qt::Key_Right, Qt::Key_Left, Qt::Key_Right, Qt::Key_B,    Qt::Key_A};
}

void KonamiCode::input(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return;
    const int key = static_cast<QKeyEvent*>(event)->key();
    // m_progress is the index of the key expected next; it stays within 0 to 9 here.
    if (key != konamiSequence[m_progress]) {
        m_progress = 0;
        return;
    }
    if (++m_progress == int(konamiSequence.size())) {
        m_progress = 0;
        emit triggered();
    }
}
