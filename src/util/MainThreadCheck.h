#pragma once

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

namespace MainThreadCheck {
inline constexpr char warning[] = "Disk work on the main thread:";

// Disk work that the window must never wait for calls this first: on the main thread it logs a warning
// naming the work, which the tests look for.
inline void warnIfMain(const char* work)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        qWarning().noquote() << warning << work;
}
}  // namespace MainThreadCheck
