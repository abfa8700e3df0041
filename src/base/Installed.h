#pragma once

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>
#include <atomic>

// The one way to reach a truly process-wide service that is not handed in: the running launcher's save-path
// registry and the output of its log's message handler. Thread rule: a service is installed and removed on the GUI
// thread while no other thread that reads it runs (at start-up and at the end); it is read from any thread. Everything
// else arrives by construction.
template <typename T>
class Installed final
{
public:
    Installed() = delete;

    // The installed service, or null where none is (the link helper, most tests).
    static T* get() noexcept { return s_service.load(std::memory_order_acquire); }

    // Installs `service` (not owned, may be null) for the scope's life, then puts the one before it back.
    class Scope final
    {
    public:
        explicit Scope(T* service) : m_previous(exchange(service)) {}
        ~Scope() { exchange(m_previous); }
        Q_DISABLE_COPY_MOVE(Scope)

    private:
        T* m_previous;
    };

private:
    static T* exchange(T* service)
    {
        Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
        return s_service.exchange(service, std::memory_order_acq_rel);
    }

    static inline std::atomic<T*> s_service = nullptr;
};
