#pragma once

#include "ui/instance/pages/ManagedPackPage.h"

// The page of a pack kind that cannot be updated here; it is never listed.
class GenericManagedPackPage final : public ManagedPackPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GenericManagedPackPage)
public:
    GenericManagedPackPage(BaseInstance* instance, ManagedPackHost* host, const Services& services, QWidget* parent)
        : ManagedPackPage(instance, host, services, parent)
    {}
    ~GenericManagedPackPage() override = default;

    bool shouldDisplay() const override { return false; }
};
