#pragma once

#include <QObject>
#include <QTest>

#include "accounts/TokenVault.h"
#include "app/SecretStore.h"

// Has the key read ahead on the pool, as the launcher does before anything opens a secret, and turns the event
// loop until it landed, at most 10 s. Opening on the main thread then reads nothing.
template <typename Keeper>
bool secretKeyReadAhead(Keeper& keeper)
{
    bool landed = false;
    QObject receiver;
    keeper.whenOpenable(&receiver, [&landed] { landed = true; });
    return QTest::qWaitFor([&landed] { return landed; }, 10000);
}
