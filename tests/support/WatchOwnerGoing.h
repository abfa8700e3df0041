#pragma once

#include <QTest>

#include "InotifyFacts.h"
#include "tasks/ReleaseAfterWatches.h"

// Closing a watch descriptor right after its watches went waits for the kernel to settle their removal, tens of
// milliseconds on a busy machine: an owner that goes drops its watches at once and its descriptors close only
// once that settled. Made before the owner, once earlier owners' descriptors closed.
class WatchOwnerGoing
{
public:
    WatchOwnerGoing() : m_watches(inotifyWatches()), m_descriptors(inotifyDescriptors()) {}

    // Owners of the tests before have closed their descriptors.
    static bool earlierOwnersClosed()
    {
        return QTest::qWaitFor([] { return releasesAfterWatchesPending() == 0; });
    }
    // The owner holds watches now.
    bool watching() const { return inotifyWatches() > m_watches; }
    // Right after the owner went: no watch is left, its descriptors are still open, and they close soon after.
    void checkWentWithoutClosing() const
    {
        QCOMPARE(inotifyWatches(), m_watches);
        QVERIFY(releasesAfterWatchesPending() > 0);
        QVERIFY(inotifyDescriptors() > m_descriptors);
        QTRY_COMPARE_WITH_TIMEOUT(inotifyDescriptors(), m_descriptors, 5000);
        QCOMPARE(releasesAfterWatchesPending(), 0);
    }

private:
    int m_watches;
    int m_descriptors;
};
