#pragma once

#include <QMetaObject>
#include <QThread>
#include <functional>

#include "LoopbackHttpServer.h"

// The server answers from a thread of its own, so it does not take turns with the client it measures.
class BenchServerThread
{
public:
    ~BenchServerThread()
    {
        if (m_server)
            QMetaObject::invokeMethod(
                m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool start(const std::function<void(LoopbackHttpServer&)>& setUp)
    {
        m_thread.start();
        m_server = new LoopbackHttpServer;
        m_server->moveToThread(&m_thread);
        bool started = false;
        QMetaObject::invokeMethod(
            m_server,
            [&] {
                started = m_server->start();
                setUp(*m_server);
            },
            Qt::BlockingQueuedConnection);
        return started;
    }

private:
    QThread m_thread;
    LoopbackHttpServer* m_server = nullptr;
};
