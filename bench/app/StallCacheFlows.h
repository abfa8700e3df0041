#pragma once

#include <QSignalSpy>

#include "StallPhase.h"
#include "net/HttpMetaCache.h"

// The stall benchmark's flow over the download cache: the quiet save of a cache that many downloads filled.
namespace StallBench {
// 20,000 entries, as libraries, meta files, logos and description images pile up, then the save that follows
// their burst.
inline FlowResult saveLargeDownloadCache(Phase& phase)
{
    constexpr int entries = 20000;
    const QString folder = phase.dataPath() + "/bench-cache";
    QDir().mkpath(folder);
    HttpMetaCache cache(folder + "/metacache");
    cache.addBase("general", folder + "/general");
    // The files are not there: the flow measures the index, not the disk's sync of them.
    cache.setFileSync([](const QStringList&) { return true; });
    for (int i = 0; i < entries; ++i) {
        const MetaEntry::Ptr entry = cache.revalidationEntry("general", QString("images/%1/%2.png").arg(i % 97).arg(i));
        entry->setMD5Sum(QString::number(qHash(i), 16).repeated(4).left(32));
        entry->setETag(QString("\"%1-%2\"").arg(i).arg(i * 7919, 0, 16));
        entry->setLocalChangedTimestamp(1700000000000 + i);
        entry->setRemoteChangedTimestamp("Mon, 01 Jan 2024 00:00:00 GMT");
        entry->setMaximumAge(3600 + i);
        entry->setStale(false);
        cache.updateEntry(entry);
    }
    QSignalSpy saved(&cache, &HttpMetaCache::indexSaved);
    StallWindow window;
    step([&] { cache.SaveNow(); });
    if (!waitFor([&] { return !saved.isEmpty(); }) || !saved.first().first().toBool()) {
        qCWarning(stallBench) << "the download cache's index was not saved";
        return {};
    }
    return window.close();
}
}  // namespace StallBench
