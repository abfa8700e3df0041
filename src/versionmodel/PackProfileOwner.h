#pragma once

#include <QString>

#include "versionfiles/RuntimeContext.h"

namespace Meta {
class Index;
}  // namespace Meta

// What a component list needs of the game instance that owns it. The instance lives on a higher floor, so
// the list sees it only through this.
class PackProfileOwner
{
public:
    virtual ~PackProfileOwner() = default;

    // The instance folder: the pack file and the "patches" folder live here.
    virtual QString componentsRoot() const = 0;
    // Starts the list's log lines.
    virtual QString componentsLogName() const = 0;
    virtual RuntimeContext componentsRuntimeContext() const = 0;
    virtual QString jarModsDir() const = 0;
    virtual QString getLocalLibraryPath() const = 0;
    virtual bool isGameRunning() const = 0;
    // The package index the components resolve against; it outlives the list.
    virtual Meta::Index* metadataIndex() const = 0;
};
