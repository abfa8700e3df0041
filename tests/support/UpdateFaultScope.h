#pragma once

#include "instances/UpdateFaults.h"

// Puts faults in the way of an update's steps while it lives; every step goes on again after.
class UpdateFaultScope final
{
public:
    explicit UpdateFaultScope(UpdateFaults::Seam seam) { UpdateFaults::setSeam(std::move(seam)); }
    ~UpdateFaultScope() { UpdateFaults::setSeam({}); }
    UpdateFaultScope(const UpdateFaultScope&) = delete;
    UpdateFaultScope& operator=(const UpdateFaultScope&) = delete;
};
