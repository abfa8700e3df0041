#pragma once

#include <QEventLoop>
#include <QTimer>
#include <functional>

// Returns to the event loop until `done` holds or `timeoutMs` is up, looking every `lookMs`; false on the time.
// QTRY_ and QTest::qWait sleep between their passes over the events instead, which holds up whatever answers on this
// thread and ends a clock late.
inline bool turnUntil(const std::function<bool()>& done, int timeoutMs, int lookMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    look.start(lookMs);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}
