#include "PathFieldCheck.h"

void PathFieldCheck::ask(const QString& text)
{
    m_newest = text;
    ++m_asked;
    m_waiting = true;
    m_pause.start();
}

void PathFieldCheck::askNow(const QString& text)
{
    m_newest = text;
    ++m_asked;
    m_waiting = true;
    m_pause.stop();
    startNewest();
}

void PathFieldCheck::cancel()
{
    m_answered = ++m_asked;
    m_waiting = false;
    m_pause.stop();
}

void PathFieldCheck::startNewest()
{
    // A look still running hands over to the newest text when it lands.
    if (m_running || !m_waiting)
        return;
    m_waiting = false;
    m_running = true;
    m_start(m_newest, m_asked);
}
