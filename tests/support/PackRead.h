#pragma once

#include <QEventLoop>
#include <QTimer>
#include <optional>

#include "versionmodel/PackProfile.h"

// Reads the list's pack file on the pool and turns the event loop until its rows are in place, at most 10 s.
inline PackProfile::Result readPack(PackProfile& profile)
{
    std::optional<PackProfile::Result> outcome;
    QEventLoop loop;
    profile.load(&loop, [&](const PackProfile::Result& result) {
        outcome = result;
        loop.quit();
    });
    if (!outcome) {
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return outcome.value_or(PackProfile::Result{false, "the read did not end"});
}
