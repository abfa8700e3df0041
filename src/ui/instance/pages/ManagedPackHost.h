#pragma once

// The window a managed-pack page sits in, so the page need not know the window: it is closed once the pack
// was updated in place.
class ManagedPackHost
{
public:
    virtual ~ManagedPackHost() = default;
    virtual void closeAfterPackUpdate() = 0;
};
