#pragma once

#include <QObject>
#include <memory>
#include <vector>

// Lets go of objects that held folder watches once the kernel has settled the removal of those watches, so
// that closing their watch descriptors does not hold the GUI thread (tens of milliseconds on a busy machine).
// The owner makes them drop their watches first. Until then the application keeps them; they go in the given
// order, on the GUI thread at the main loop's level, at the latest with the application; without an
// application they go at once. GUI thread only.
void releaseAfterWatchesSettle(std::vector<std::shared_ptr<QObject>> objects);
// Hand-overs whose objects are still kept, for the tests.
int releasesAfterWatchesPending();
