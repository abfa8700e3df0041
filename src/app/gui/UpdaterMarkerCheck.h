#pragma once

#include <QString>

#include "app/UpdaterMarkers.h"

// Tells the user about the marker files an updater left in the data folder, in the order lock, failure,
// success. A lock or failure marker blocks until the user ignores it (which deletes it); any other answer
// returns false at once: start-up must stop there and the launcher end with code 1. A success marker is
// reported without blocking and deleted. `found` is what UpdaterMarkers::find() found there; the answered
// markers are deleted on the pool.
bool answerUpdaterMarkers(const QString& dataPath, const UpdaterMarkerFindings& found);
