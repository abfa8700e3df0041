#pragma once

#include <QObject>
#include <QTest>

#include "ui/themes/ThemeManager.h"

// Reads the manager's registries on the pool, as a page does, and turns the event loop until the read landed,
// at most 10 s.
inline bool themesRead(ThemeManager& manager)
{
    bool landed = false;
    QObject receiver;
    manager.refresh(&receiver, [&landed] { landed = true; });
    return QTest::qWaitFor([&landed] { return landed; }, 10000);
}
